#!/usr/bin/env bash
# Runs the Windows build's test suites under Wine on a virtual X server, with
# the simulated camera (each suite installs it) and the native backend's own
# suites. Builds first when there is no Windows build yet.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/windows-env.sh"
[ -f "$BUILD_WIN/build/CTestTestfile.cmake" ] || bash "$ROOT/scripts/build-windows.sh"

# Wine passes WINEQT_X into the Windows process as QT_X; without forced
# stderr logging QtTest writes to the debug log and prints nothing.
export WINEQT_PLUGIN_PATH="$(winepath -w "$QT_PREFIX/plugins")"
export WINEQT_FORCE_STDERR_LOGGING=1
export CAMKEEPER_BACKEND=sim

cd "$BUILD_WIN/build"
# One Wine server for the whole run under the virtual display, warmed up
# once: the first process of a fresh prefix sets it up (seconds), and a
# suite started meanwhile could hang.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
    wineserver -k 2>/dev/null || true # one left from the build, without a display
    wineserver -w
    wineserver -p
    wine cmd /c exit >/dev/null 2>&1 || true
    status=0
    ctest --output-on-failure -j2 "$@" || status=$?
    wineserver -k || true
    exit $status
' test-windows "$@"
