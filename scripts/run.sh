#!/usr/bin/env bash
# Installs what is needed, builds, and starts camkeeper. Without a display it
# starts a virtual one. Unless CAMKEEPER_CLOUD_URL names a service, the cloud
# emulator runs beside the program and offers the newer sample package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The build's output goes to a file and is shown only when the build fails.
mkdir -p build
build_log=build/build.log
if ! bash scripts/build.sh >"$build_log" 2>&1; then
    cat "$build_log"
    echo "build failed (output above, also in $build_log)" >&2
    exit 1
fi
if [ -z "${CAMKEEPER_CLOUD_URL:-}" ]; then
    emu_out=$(mktemp)
    ./build/tools/cloudemu/camkeeper-cloud --port 0 \
        --cert tests/data/cloud-test-server.pem --key tests/data/cloud-test-server.key \
        --package build/samples/camera_fw_1.3.0.zip --offer-version 1.3.0.250601 \
        --md5 --rate 2048 >"$emu_out" &
    emu_pid=$!
    trap 'kill "$emu_pid" 2>/dev/null || true; rm -f "$emu_out"' EXIT
    for _ in $(seq 50); do
        grep -q '^cloud emulator at ' "$emu_out" && break
        sleep 0.1
    done
    CAMKEEPER_CLOUD_URL=$(sed -n 's/^cloud emulator at //p' "$emu_out")
    export CAMKEEPER_CLOUD_URL
    export CAMKEEPER_CA_FILE="$PWD/tests/data/cloud-test-ca.pem"
fi
# The simulated camera runs unless a camera is attached (or CAMKEEPER_BACKEND
# says otherwise).
if [ -z "${CAMKEEPER_BACKEND:-}" ]; then
    CAMKEEPER_BACKEND=sim
    grep -qsx 2207 /sys/bus/usb/devices/*/idVendor && CAMKEEPER_BACKEND=native
fi
export CAMKEEPER_BACKEND
if [ "$CAMKEEPER_BACKEND" = sim ]; then
    echo "camera:          simulated (with a camera attached this starts the native backend; README: Real cameras on Linux)"
else
    echo "camera:          native backend ($CAMKEEPER_BACKEND)"
fi
app_dir="$PWD/build"
samples=$(cd "$app_dir/samples" && echo *.zip)
echo "program folder:  $app_dir (camkeeper; build output in build.log)"
echo "log file:        $app_dir/log.txt"
echo "sample packages: $app_dir/samples: $samples"
if [ -n "${emu_pid:-}" ]; then
    echo "cloud emulator:  $CAMKEEPER_CLOUD_URL"
else
    echo "cloud service:   $CAMKEEPER_CLOUD_URL"
fi
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ./build/camkeeper
else
    ./build/camkeeper
fi
