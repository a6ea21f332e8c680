# Sourced by the Windows build and test scripts: where the cross-built Qt
# prefix is, and how Wine finds its DLLs. Expects ROOT (the repository).
BUILD_WIN="${CAMKEEPER_WINDOWS_BUILD:-$ROOT/build-windows}"
SHARED_TARBALL="$ROOT/../shared/windows-toolchain/qt5.15.8-mingw64.tar.xz"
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
