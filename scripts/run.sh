#!/usr/bin/env bash
# Installs what is needed, builds, and starts camkeeper. Without a display it
# starts a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ./build/camkeeper
fi
exec ./build/camkeeper
