#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs it under a virtual X server. Any finding aborts the
# test that made it, so the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
sanitizers=${CAMKEEPER_SANITIZE:-address,undefined}
bash scripts/install-deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAMKEEPER_SANITIZE="$sanitizers" \
    -DCAMKEEPER_BENCH=OFF >/dev/null
cmake --build build-asan -j2

# The program's own crash handler must see its signals (the crash reporter's
# tests check the dump it writes); a fault still ends the test that made it.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_init_order=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0"
export LSAN_OPTIONS="suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitize/ubsan.supp"
export QTWEBENGINE_DISABLE_SANDBOX=1
cd build-asan
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j2 "$@"
