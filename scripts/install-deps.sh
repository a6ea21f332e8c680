#!/usr/bin/env bash
# Installs the Debian 12 packages camkeeper needs to build, run and test.
# Idempotent; quiet; needs root (or sudo).
set -euo pipefail

packages=(
    build-essential cmake
    qtbase5-dev qtmultimedia5-dev libqt5multimedia5-plugins qtwebengine5-dev
    qttools5-dev qttools5-dev-tools libquazip1-qt5-dev
    xvfb xauth curl fonts-noto-cjk
    pkg-config libudev-dev libasound2-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
