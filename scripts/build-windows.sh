#!/usr/bin/env bash
# Cross-builds camkeeper for 64-bit Windows with Debian's MinGW-w64 and packs
# it: build-windows/camkeeper-windows-x64.zip (a runnable folder) and
# build-windows/camkeeper-windows-x64-setup.exe (an installer).
#
# The Qt prefix (Qt 5.15 qtbase + qtmultimedia, OpenSSL, QuaZip for MinGW) is
# taken from $CAMKEEPER_MINGW_QT, else unpacked from
# ../shared/windows-toolchain/qt5.15.8-mingw64.tar.xz beside the repository,
# else built from Debian's sources by scripts/build-qt-mingw.sh.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

packages=(cmake ccache g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
          libz-mingw-w64-dev mingw-w64-tools binutils-mingw-w64-x86-64
          qttools5-dev-tools qttools5-dev wine wine64 nsis xz-utils xvfb xauth)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

source "$ROOT/scripts/windows-env.sh"
mkdir -p "$BUILD_WIN"

if [ ! -f "$QT_PREFIX/lib/cmake/Qt5/Qt5Config.cmake" ]; then
    if [ -n "${CAMKEEPER_MINGW_QT:-}" ]; then
        echo "CAMKEEPER_MINGW_QT=$CAMKEEPER_MINGW_QT holds no Qt prefix" >&2
        exit 1
    elif [ -f "$SHARED_TARBALL" ]; then
        echo "Unpacking the Qt prefix from $(basename "$SHARED_TARBALL")"
        tar -xJf "$SHARED_TARBALL" -C "$BUILD_WIN"
    else
        echo "No Qt prefix for MinGW found: building it from Debian's sources."
        echo "This takes about 30-55 minutes on 2 cores."
        bash "$ROOT/scripts/build-qt-mingw.sh" "$BUILD_WIN/qt-work" "$QT_PREFIX" \
            "$BUILD_WIN/qt-work/qt5-mingw64.tar.xz"
    fi
fi

cmake -S . -B "$BUILD_WIN/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw64-toolchain.cmake" \
    -DQT_MINGW_PREFIX="$QT_PREFIX" -DCMAKE_PREFIX_PATH="$QT_PREFIX" \
    -DQt5LinguistTools_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt5LinguistTools >/dev/null
cmake --build "$BUILD_WIN/build" -j"${JOBS:-2}"

# The runnable folder: the programs, the DLLs they load (found by walking
# their imports), the plugins, the help pages.
DIST="$BUILD_WIN/camkeeper-windows-x64"
rm -rf "$DIST"
mkdir -p "$DIST/plugins" "$DIST/res"
cp "$BUILD_WIN/build/camkeeper.exe" "$BUILD_WIN/build/tools/cloudemu/camkeeper-cloud.exe" "$DIST/"
# The build keeps its debug information; the shipped programs go without.
x86_64-w64-mingw32-strip --strip-debug "$DIST"/*.exe
for group in platforms mediaservice imageformats styles audio; do
    [ -d "$QT_PREFIX/plugins/$group" ] && cp -r "$QT_PREFIX/plugins/$group" "$DIST/plugins/"
done
printf '[Paths]\nPlugins = plugins\n' > "$DIST/qt.conf"
cp -r "$ROOT/res/." "$DIST/res/"

find_dll() {
    for dir in "$QT_PREFIX/bin" "$MINGW_RUNTIME"; do
        [ -f "$dir/$1" ] && { echo "$dir/$1"; return 0; }
    done
    return 1
}
queue=("$DIST"/*.exe $(find "$DIST/plugins" -name '*.dll'))
declare -A seen=()
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}; queue=("${queue[@]:1}")
    for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
        [ -n "${seen[$dll]:-}" ] && continue
        seen[$dll]=1
        if path=$(find_dll "$dll"); then
            cp "$path" "$DIST/"
            queue+=("$path")
        fi # else a system DLL
    done
done
# Loaded at run time by Qt's network module, not imported.
cp "$QT_PREFIX/bin/libssl-3-x64.dll" "$QT_PREFIX/bin/libcrypto-3-x64.dll" "$DIST/"

rm -f "$BUILD_WIN/camkeeper-windows-x64.zip"
(cd "$BUILD_WIN" && cmake -E tar cf camkeeper-windows-x64.zip --format=zip camkeeper-windows-x64)

VERSION=$(sed -n 's/^project(camkeeper VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
makensis -V2 -DVERSION="$VERSION" -DSOURCE="$DIST" -DICON="$ROOT/resources/camkeeper.ico" \
    -DOUTFILE="$BUILD_WIN/camkeeper-windows-x64-setup.exe" "$ROOT/scripts/camkeeper.nsi"
echo "Built $BUILD_WIN/camkeeper-windows-x64.zip and $BUILD_WIN/camkeeper-windows-x64-setup.exe"
