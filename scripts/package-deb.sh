#!/usr/bin/env bash
# Builds the Debian package into build/ (camkeeper_<version>_<arch>.deb).
# Installs the packaging tools it needs first (Debian 12, as root or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

tools=(dpkg-dev file fakeroot lintian desktop-file-utils appstream xvfb xauth)
missing=()
for p in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target camkeeper camkeeper_packaging_docs
cd build
rm -f camkeeper_*.deb
cpack -G DEB >/dev/null
ls camkeeper_*.deb
