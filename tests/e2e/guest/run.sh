# Runs INSIDE the guest (busybox sh, from the init of tests/e2e/vm). The host
# side uses the build machine's own userspace (Qt, libudev, systemd-udevd,
# ALSA), exported over 9p and entered as a chroot with a tmpfs overlay; the
# emulated camera runs in the same chroot on the gadget side of the kernel.
# Kernel command line: E2E_WORK (cache folder), E2E_BUILD (build tree),
# E2E_SOURCE (source tree), all as paths on the build machine.
for x in $(cat /proc/cmdline); do case $x in E2E_*=*) export "$x";; esac; done
R=/newroot
t() { cut -d' ' -f1 /proc/uptime; }
log() { echo "[$(t)] $*"; }
die() { log "E2E: $*"; echo "E2E RESULT: FAILED"; exit 1; }

mkdir -p /ovl $R && mount -t tmpfs ovl /ovl && mkdir -p /ovl/u /ovl/w
mount -t overlay overlay -o lowerdir=/host,upperdir=/ovl/u,workdir=/ovl/w $R || die "overlay root"
mount -t proc proc $R/proc; mount -t sysfs sys $R/sys; mount -t devtmpfs dev $R/dev
mount -t tmpfs run $R/run
mount -t configfs none $R/sys/kernel/config
# udev and alsa-utils, unpacked from their packages on the build machine
U=$R$E2E_WORK/udevpkg; A=$R$E2E_WORK/alsapkg
mkdir -p $R/usr/lib/udev $R/etc/udev
cp -a $U/lib/udev/. $R/usr/lib/udev/; cp -a $U/etc/udev/. $R/etc/udev/
cp $U/bin/udevadm $R/usr/bin/udevadm; ln -sf /usr/bin/udevadm $R/usr/lib/systemd/systemd-udevd
cp $A/usr/bin/amixer $R/usr/bin/
C() { chroot $R env SYSTEMD_IGNORE_CHROOT=1 HOME=/tmp "$@"; }
C /usr/lib/systemd/systemd-udevd --daemon && C udevadm trigger --action=add && C udevadm settle -t 30 ||
	die "udevd"
log "udevd up"
# what the host's udev saw, with the kernel's time stamps
C udevadm monitor --udev --subsystem-match=usb/usb_device --subsystem-match=block \
	--subsystem-match=video4linux > $R/run/uevents.log 2>&1 &
MON=$!

C sh "$E2E_SOURCE/tests/e2e/camera/gadget.sh" || die "gadget configuration"
# The program gives the camera's drive five seconds to appear. Under software
# emulation the host side alone needs most of that, so usb-storage does not
# add its customary one-second settle before scanning the new disk.
echo 0 > /sys/module/usb_storage/parameters/delay_use
mkdir -p $R/run/camera
C "$E2E_BUILD/tests/e2e/e2e_camera" /run/camera "$E2E_WORK/disk.img" > $R/run/camera.log 2>&1 &
CAM=$!
host_video_node() {
	for v in /sys/class/video4linux/video*; do
		[ "$(basename "$(readlink "$v/device/driver" 2>/dev/null)")" = uvcvideo ] || continue
		[ "$(cat "$v/index")" = 0 ] && { echo "/dev/${v##*/}"; return 0; }
	done
	return 1
}
n=300; while [ $n -gt 0 ] && ! host_video_node >/dev/null; do sleep 0.1; n=$((n - 1)); done
HV=$(host_video_node) || { cat $R/run/camera.log; dmesg | tail -30; die "no uvcvideo node"; }
C udevadm settle -t 30
log "camera plugged: $HV"
if [ -n "$E2E_CAPTURE" ]; then
	D=$(readlink -f /sys/class/video4linux/${HV#/dev/}/device/..)
	echo "DESCRIPTORS-BEGIN"; od -An -tx1 -v "$D/descriptors"; echo "DESCRIPTORS-END"
fi
C amixer -c Camera scontrols

log "scenario"
C env QT_QPA_PLATFORM=offscreen CAMKEEPER_E2E_CONTROL=/run/camera/control \
	CAMKEEPER_E2E_STRETCH=${E2E_STRETCH:-3} \
	"$E2E_BUILD/tests/e2e/e2e_scenario" 2>$R/run/scenario.err
RC=$?
log "scenario exit $RC"
sed 's/^/  camera: /' $R/run/camera.log
if [ $RC != 0 ]; then
	grep -E '^UDEV' $R/run/uevents.log | sed 's/^/  udev: /'
	dmesg | grep -vE 'I/O error|device offline|Buffer I/O|FAT-fs' | tail -60 | sed 's/^/  kernel: /'
fi
kill $MON 2>/dev/null
# the program's own log, in full when a check failed
if [ $RC = 0 ]; then tail -5 $R/run/scenario.err; else cat $R/run/scenario.err; fi | sed 's/^/  log: /'
kill $CAM 2>/dev/null
C udevadm control --exit
[ $RC = 0 ] && echo "E2E RESULT: PASSED" || echo "E2E RESULT: FAILED"
