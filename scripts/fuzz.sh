#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs
# each for a bounded time (seconds per target: first argument, default 45).
# Prints "<target>: <execs> execs, <crashes> crashes" per target and fails
# when any target crashed; the crashing input is kept in
# build-fuzz/artifacts/<target>/ (copy it to tests/fuzz/regressions/<target>/
# once fixed, so CTest replays it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-45}
targets=(fuzz_uvcframe fuzz_hotplug fuzz_package fuzz_history fuzz_cloudreply fuzz_download)

# clang and its libFuzzer runtime (libclang_rt.fuzzer) come from Debian.
bash scripts/install-deps.sh
need=()
for p in clang-14 libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${need[@]}" >/dev/null
fi

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCAMKEEPER_SANITIZE=address,undefined,fuzzer-no-link -DCAMKEEPER_BENCH=OFF >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]}" >build-fuzz/build.log 2>&1 ||
    { tail -50 build-fuzz/build.log >&2; exit 1; }

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitize/ubsan.supp"
export QT_QPA_PLATFORM=offscreen
# The history and package targets write a file per input; memory is faster.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm

failed=0
for t in "${targets[@]}"; do
    work=build-fuzz/corpus/$t
    artifacts=build-fuzz/artifacts/$t
    rm -rf "$artifacts"
    mkdir -p "$work" "$artifacts"
    dict=()
    [ -f tests/fuzz/dict/$t.dict ] && dict=(-dict="tests/fuzz/dict/$t.dict")
    log=build-fuzz/$t.log
    rc=0
    ./build-fuzz/tests/fuzz/"$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" \
        "$work" tests/fuzz/corpus/"$t" >"$log" 2>&1 || rc=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    crashes=$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' \) | wc -l)
    if [ "$rc" -ne 0 ] && [ "$crashes" -eq 0 ]; then
        crashes=1 # stopped without leaving an input: the log says why
    fi
    echo "$t: ${execs:-0} execs, $crashes crashes"
    if [ "$crashes" -ne 0 ]; then
        failed=1
        tail -40 "$log" >&2
    fi
done
exit $failed
