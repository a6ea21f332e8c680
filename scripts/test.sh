#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite under a
# virtual X server (the help page's web view needs a real one).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QTWEBENGINE_DISABLE_SANDBOX=1
cd build
# -noreset: by default the X server resets whenever its last client leaves,
# and a test that connects during the reset fails to start.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j2
