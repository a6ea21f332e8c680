#!/usr/bin/env bash
# Scales the program's logo into the icon sizes the desktop menu uses
# (packaging/icons/camkeeper-<size>.png) with ImageMagick.
# Usage, from anywhere:  tools/make_icons.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${IM:-}" ]; then
    if [ -x /usr/bin/convert ]; then IM=/usr/bin/convert; else IM=convert; fi
fi
mkdir -p packaging/icons
for size in 16 32 48 64 128 256; do
    "$IM" resources/images/logo_title.png -filter Lanczos -resize "${size}x${size}" \
        -strip "PNG32:packaging/icons/camkeeper-$size.png"
done
