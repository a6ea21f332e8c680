#!/usr/bin/env bash
# End-to-end run on a real kernel USB stack: boots a Debian 6.12 kernel under
# QEMU, emulates the camera there as a USB gadget (UVC with the vendor
# extension unit, UAC2 speaker, mass-storage drive) joined to the host side
# of the same kernel, and runs the program's scenario against the kernel's own
# drivers. Exits 0 only when the scenario passed.
#
# Needs root (apt-get, configfs and mounts inside the guest). The first run
# downloads about 340 MB of kernel packages and rebuilds two usbip modules;
# everything is cached in $CAMKEEPER_E2E_WORK (default build/e2e).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
W=${CAMKEEPER_E2E_WORK:-$ROOT/build/e2e}
BUILD=${CAMKEEPER_E2E_BUILD:-$ROOT/build}
VM=$ROOT/tests/e2e/vm
KPKG=6.12.95+deb12-amd64 # f_uvc has configfs extension units from 6.3 on
KVER_DEB=6.12.95-1~bpo12+1
t0=$(date +%s)
say() { echo "e2e [$(($(date +%s) - t0))s] $*"; }
mkdir -p "$W"/debs "$W"/apt/lists/partial "$W"/apt/cache/archives/partial
W=$(realpath "$W")

say "packages"
bash scripts/install-deps.sh
host_packages=(qemu-system-x86 busybox-static cpio xz-utils zstd kmod dosfstools mtools
    gcc make libc6-dev python3 libudev-dev)
missing=()
for p in "${host_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
        { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }
fi

say "kernel $KPKG (bookworm-backports, downloaded, not installed)"
mirror=$( (grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}'
    grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | grep -o 'http[^ ]*') |
    grep -m1 '/debian/*$' || true)
[ -n "$mirror" ] || { echo "no Debian mirror found in /etc/apt" >&2; exit 1; }
echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm-backports main" \
    >"$W/apt/sources.list"
cat >"$W/apt/apt.conf" <<CONF
Dir::Etc::SourceList "$W/apt/sources.list";
Dir::Etc::SourceParts "/dev/null";
Dir::State::Lists "$W/apt/lists";
Dir::Cache "$W/apt/cache";
CONF
(
    cd "$W/debs"
    need=()
    for p in linux-image-$KPKG-unsigned linux-headers-$KPKG linux-headers-${KPKG%-amd64}-common \
        linux-kbuild-${KPKG%-amd64} linux-source-6.12; do
        ls "${p}"_*.deb >/dev/null 2>&1 || need+=("$p=$KVER_DEB")
    done
    if [ ${#need[@]} -gt 0 ]; then
        ls "$W"/apt/lists/*Packages >/dev/null 2>&1 || APT_CONFIG=$W/apt/apt.conf apt-get update -qq
        APT_CONFIG=$W/apt/apt.conf apt-get download -q "${need[@]}" 2>&1 | grep -v unsandboxed || true
    fi
    # udev matching the installed libsystemd-shared, and alsa-utils: unpacked
    # for the guest only
    udev_version=$(dpkg-query -W -f '${Version}' libsystemd-shared)
    ls udev_*.deb >/dev/null 2>&1 || apt-get download -q "udev=$udev_version" 2>&1 | grep -v unsandboxed || true
    ls alsa-utils_*.deb >/dev/null 2>&1 || apt-get download -q alsa-utils 2>&1 | grep -v unsandboxed || true
)
cd "$W"
if [ ! -d kernel/lib/modules ]; then
    dpkg-deb -x debs/linux-image-$KPKG-unsigned_*.deb kernel
    depmod -b kernel "$KPKG"
fi
[ -f kernel/boot/vmlinux-$KPKG ] ||
    python3 "$VM/extract-vmlinux.py" kernel/boot/vmlinuz-$KPKG kernel/boot/vmlinux-$KPKG >/dev/null

if [ ! -f mod/usbip-vudc.ko ]; then
    say "usbip modules with the vep_dequeue fix"
    rm -rf kb src mod && mkdir kb src
    for d in debs/linux-headers-*.deb debs/linux-kbuild-*.deb; do dpkg-deb -x "$d" kb; done
    sed -i "s|^include /usr/src/|include $W/kb/usr/src/|" kb/usr/src/linux-headers-$KPKG/Makefile
    dpkg-deb --fsys-tarfile debs/linux-source-6.12_*.deb | tar -xO ./usr/src/linux-source-6.12.tar.xz |
        tar -xJ -C src --wildcards 'linux-source-6.12/drivers/usb/usbip/*'
    cp -r src/linux-source-6.12/drivers/usb/usbip mod
    # vep_dequeue() reads req->udc, which is never set: a NULL dereference on
    # every usb_ep_dequeue() (UAC2 alternate setting 0, mass-storage disconnect)
    sed -i 's/^\tudc = req->udc;$/\tudc = ep_to_vudc(ep);/' mod/vudc_dev.c
    ! grep -q 'udc = req->udc' mod/vudc_dev.c || { echo "vudc patch did not apply" >&2; exit 1; }
    make -s -C kb/usr/src/linux-headers-$KPKG M="$W/mod" CONFIG_DEBUG_INFO_BTF_MODULES= modules
fi
[ -d udevpkg ] || dpkg-deb -x debs/udev_*.deb udevpkg
[ -d alsapkg ] || dpkg-deb -x debs/alsa-utils_*.deb alsapkg

say "initramfs"
if [ ! -f initrd.gz ] || [ "$VM/init" -nt initrd.gz ] || [ "$VM/mkinitrd.sh" -nt initrd.gz ]; then
    MODOVERRIDE=$W/mod TMPDIR=$W sh "$VM/mkinitrd.sh" kernel initrd.gz >/dev/null
fi

say "drive image"
if [ ! -f disk.img ]; then
    truncate -s 32M disk.img.new
    python3 - <<'PY'
import struct
with open('disk.img.new', 'r+b') as f:
    sectors = 32 * 1024 * 1024 // 512
    f.seek(0x1be)
    f.write(struct.pack('<B3sB3sII', 0, b'\xfe\xff\xff', 0x0c, b'\xfe\xff\xff', 2048, sectors - 2048))
    f.seek(0x1fe)
    f.write(b'\x55\xaa')
PY
    mkfs.vfat -F 16 --offset 2048 -n CAMUPDATE disk.img.new $(((32 * 1024 * 1024 - 2048 * 512) / 1024)) >/dev/null
    mv disk.img.new disk.img
fi

say "build"
cd "$ROOT"
{ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$BUILD" -j"${CAMKEEPER_E2E_JOBS:-2}" --target e2e_camera e2e_scenario; } \
    >"$W/build.log" 2>&1 || { tail -40 "$W/build.log"; say "build failed"; exit 1; }

say "guest"
log=$W/guest.log
kernel=$(ls "$W"/kernel/boot/vmlinux-* | head -1)
# /dev/kvm is not assumed: TCG with one vCPU is slow but dependable.
rc=0
timeout "${CAMKEEPER_E2E_TIMEOUT:-900}" qemu-system-x86_64 ${CAMKEEPER_E2E_ACCEL:--accel tcg -cpu max} \
    -smp 1 -m 3072 -machine q35 -nodefaults -no-user-config -display none -serial stdio -no-reboot \
    -kernel "$kernel" -initrd "$W/initrd.gz" \
    -virtfs local,path=/,mount_tag=hostfs,security_model=none,readonly=on,multidevs=remap,id=hostfs \
    -append "console=ttyS0 quiet loglevel=4 panic=-1 gtest=/host$ROOT/tests/e2e/guest/run.sh E2E_WORK=$W E2E_BUILD=$BUILD E2E_SOURCE=$ROOT${CAMKEEPER_E2E_CAPTURE:+ E2E_CAPTURE=1}${CAMKEEPER_E2E_STRETCH:+ E2E_STRETCH=$CAMKEEPER_E2E_STRETCH}" \
    >"$log" 2>&1 || rc=$?
tr -d '\r' <"$log" | sed '/DESCRIPTORS-BEGIN/,/DESCRIPTORS-END/d'
if grep -q DESCRIPTORS-BEGIN "$log"; then
    # the camera's configuration descriptors as the host's sysfs shows them
    tr -d '\r' <"$log" | sed -n '/DESCRIPTORS-BEGIN/,/DESCRIPTORS-END/p' | grep -v DESCRIPTORS- |
        python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex(sys.stdin.read()))' >"$W/descriptors"
    say "descriptors captured: $W/descriptors"
fi
[ $rc != 124 ] || { say "guest timed out (log: $log)"; exit 1; }
if tr -d '\r' <"$log" | grep -q '^E2E RESULT: PASSED'; then
    say "passed"
else
    say "failed (log: $log)"
    exit 1
fi
