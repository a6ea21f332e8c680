#!/usr/bin/env bash
# Configures and builds the compiled-in resources with no locale in the
# environment, as a fresh CI machine or a minimal shell has it: every file
# the build names must be reachable whatever the shell's encoding. Pass
# --all to build everything instead of the resources alone.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-nolocale
target=(--target camkeeper_resources)
[ "${1:-}" = "--all" ] && target=()
env -u LANG -u LC_ALL -u LANGUAGE -u LC_CTYPE \
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
env -u LANG -u LC_ALL -u LANGUAGE -u LC_CTYPE \
    cmake --build "$dir" -j2 "${target[@]}"
