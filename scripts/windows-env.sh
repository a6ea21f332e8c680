# Sourced by the Windows build and test scripts: where the cross-built Qt
# prefix is, and how Wine finds its DLLs. Expects ROOT (the repository).
BUILD_WIN="${CAMKEEPER_WINDOWS_BUILD:-$ROOT/build-windows}"
# The shared prefix tarball lies beside the repository; a linked worktree
# looks beside its main checkout too.
SHARED_TARBALL="$ROOT/../shared/windows-toolchain/qt5.15.8-mingw64.tar.xz"
if [ ! -f "$SHARED_TARBALL" ]; then
    main_root=$(git -C "$ROOT" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
    main_root=${main_root%/.git}
    if [ -n "$main_root" ] && [ -f "$main_root/../shared/windows-toolchain/qt5.15.8-mingw64.tar.xz" ]; then
        SHARED_TARBALL="$main_root/../shared/windows-toolchain/qt5.15.8-mingw64.tar.xz"
    fi
fi
if [ -n "${CAMKEEPER_MINGW_QT:-}" ]; then
    QT_PREFIX="$CAMKEEPER_MINGW_QT"
else
    QT_PREFIX="$BUILD_WIN/qt5-mingw64"
fi
MINGW_RUNTIME=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
# Wine keeps its own prefix beside the build; no messages about missing fonts etc.
export WINEPREFIX="$BUILD_WIN/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH="$(winepath -w "$QT_PREFIX/bin" 2>/dev/null || echo "$QT_PREFIX/bin");$(winepath -w "$MINGW_RUNTIME" 2>/dev/null || echo "$MINGW_RUNTIME")"
