#!/usr/bin/env bash
# Installs what is needed, builds, and starts camkeeper. Without a display it
# starts a virtual one. Unless CAMKEEPER_CLOUD_URL names a service, the cloud
# emulator runs beside the program and offers the newer sample package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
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
# The demo runs the simulated camera unless CAMKEEPER_BACKEND says otherwise.
export CAMKEEPER_BACKEND="${CAMKEEPER_BACKEND:-sim}"
if [ "$CAMKEEPER_BACKEND" = sim ]; then
    echo "Simulated camera; for a real one run CAMKEEPER_BACKEND=native bash scripts/run.sh (README: Real cameras on Linux)"
fi
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ./build/camkeeper
else
    ./build/camkeeper
fi
