#!/usr/bin/env bash
# The short fault soak (100 upgrades, fixed seed) on its own, from build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target tst_soak
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
./build/tests/soak/run/tst_soak
