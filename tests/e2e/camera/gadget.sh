# Builds the emulated camera's two USB gadgets in configfs (sourced by sh).
#   camera: UVC with the vendor extension unit and the standard processing
#           unit controls, plus a UAC2 speaker
#   drive:  the camera's mass-storage form (one removable LUN)
# Both carry the camera's vendor and product numbers; binding one of them to
# the UDC is the camera "being" in that form.
CFG=/sys/kernel/config/usb_gadget
VID=0x2207
PID=0x0017
# {41769EA2-04DE-E347-8B2B-F4341AFF003B} in USB (little-endian GUID) byte order
XU_GUID_OCT='\242\236\166\101\336\004\107\343\213\053\364\064\032\377\000\073'
XU_SELECTOR=4

gadget_common() { # $1 = gadget dir, $2 = product string
	mkdir -p "$1"
	echo $VID > "$1/idVendor"; echo $PID > "$1/idProduct"
	echo 0x0200 > "$1/bcdUSB"; echo 0x0100 > "$1/bcdDevice"
	echo 0xEF > "$1/bDeviceClass"; echo 0x02 > "$1/bDeviceSubClass"; echo 0x01 > "$1/bDeviceProtocol"
	mkdir -p "$1/strings/0x409" "$1/configs/c.1/strings/0x409"
	echo "Emulated" > "$1/strings/0x409/manufacturer"
	echo "$2" > "$1/strings/0x409/product"
	echo "EMU2207CAM00000042" > "$1/strings/0x409/serialnumber"
	echo "default" > "$1/configs/c.1/strings/0x409/configuration"
	echo 250 > "$1/configs/c.1/MaxPower"
}

create_camera() {
	G=$CFG/cam
	[ -e "$G/configs/c.1/uvc.0" ] && return 0
	gadget_common "$G" "Emulated Conference Camera"
	F=$G/functions/uvc.0
	mkdir -p "$F/streaming/uncompressed/u/360p"
	echo 640 > "$F/streaming/uncompressed/u/360p/wWidth"
	echo 360 > "$F/streaming/uncompressed/u/360p/wHeight"
	echo 333333 > "$F/streaming/uncompressed/u/360p/dwDefaultFrameInterval"
	echo 333333 > "$F/streaming/uncompressed/u/360p/dwFrameInterval"
	echo $((640 * 360 * 2)) > "$F/streaming/uncompressed/u/360p/dwMaxVideoFrameBufferSize"
	mkdir -p "$F/streaming/header/h"
	ln -s "$F/streaming/uncompressed/u" "$F/streaming/header/h/u"
	for s in fs hs ss; do ln -s "$F/streaming/header/h" "$F/streaming/class/$s/h"; done
	mkdir -p "$F/control/header/h"
	# UVC 1.5: the power-line control offers disabled, 50 Hz, 60 Hz and auto
	echo 0x0150 > "$F/control/header/h/bcdUVC"
	for s in fs ss; do ln -s "$F/control/header/h" "$F/control/class/$s/h"; done
	# processing unit: brightness, contrast, saturation, sharpness (bits 0,
	# 1, 3, 4) and power-line frequency (bit 10)
	printf '27\n4\n' > "$F/control/processing/default/bmControls"
	X=$F/control/extensions/xu.0
	mkdir -p "$X"
	printf "$XU_GUID_OCT" > "$X/guidExtensionCode"
	echo 1 > "$X/bNumControls"
	cat "$F/control/processing/default/bUnitID" > "$X/baSourceID"
	echo $((1 << (XU_SELECTOR - 1))) > "$X/bmControls"
	cat "$X/bUnitID" > "$F/control/terminal/output/default/bSourceID"
	ln -s "$F" "$G/configs/c.1/"
	A=$G/functions/uac2.0
	mkdir -p "$A"
	echo 3 > "$A/c_chmask"; echo 48000 > "$A/c_srate"; echo 2 > "$A/c_ssize"
	echo 0 > "$A/p_chmask"
	ln -s "$A" "$G/configs/c.1/"
}

create_drive() {
	G=$CFG/drive
	[ -e "$G/configs/c.1/mass_storage.0" ] && return 0
	gadget_common "$G" "Emulated Conference Camera"
	M=$G/functions/mass_storage.0
	mkdir -p "$M"
	echo 1 > "$M/stall"
	echo 1 > "$M/lun.0/removable"
	echo "Emulated CamDrive       0100" > "$M/lun.0/inquiry_string"
	ln -s "$M" "$G/configs/c.1/"
}

set -e
create_camera
create_drive
