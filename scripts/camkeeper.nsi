; Installer for camkeeper on 64-bit Windows: copies the runnable folder,
; adds a Start-menu shortcut and an uninstaller.
; makensis -DVERSION=x.y.z -DSOURCE=<folder> -DICON=<ico> -DOUTFILE=<setup.exe> camkeeper.nsi
; A 64-bit installer, like the program it installs.
Target amd64-unicode

Name "camkeeper ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\camkeeper"
InstallDirRegKey HKLM "Software\camkeeper" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\camkeeper"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "camkeeper"
    SetRegView 64
    SetShellVarContext all ; shortcuts for every user of the machine
    SetOutPath "$INSTDIR"
    File /r "${SOURCE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateDirectory "$SMPROGRAMS\camkeeper"
    CreateShortCut "$SMPROGRAMS\camkeeper\camkeeper.lnk" "$INSTDIR\camkeeper.exe"
    CreateShortCut "$SMPROGRAMS\camkeeper\Uninstall camkeeper.lnk" "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "Software\camkeeper" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "camkeeper"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\camkeeper.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetRegView 64
    SetShellVarContext all
    Delete "$SMPROGRAMS\camkeeper\camkeeper.lnk"
    Delete "$SMPROGRAMS\camkeeper\Uninstall camkeeper.lnk"
    RMDir "$SMPROGRAMS\camkeeper"
    ; Only what the installer put there: the log, history and dumps stay.
    RMDir /r "$INSTDIR\plugins"
    RMDir /r "$INSTDIR\res"
    Delete "$INSTDIR\*.exe"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\qt.conf"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\camkeeper"
SectionEnd
