#!/bin/sh
# mkinitrd.sh KROOT OUT.cpio.gz [extra files...]
# KROOT: directory where a Debian linux-image-*.deb was extracted (dpkg-deb -x).
# Builds a tiny initramfs: busybox-static + decompressed modules for the USB
# gadget/host test + /init (from this directory) + extra files into /bin.
set -eu
KROOT=$(realpath "$1"); OUT=$(realpath -m "$2"); shift 2
HERE=$(dirname "$(realpath "$0")")
KVER=$(ls "$KROOT/lib/modules" | head -1)
ST=$(mktemp -d "${TMPDIR:-/tmp}/initrd.XXXXXX")
mkdir -p "$ST"/lib/modules "$ST"/bin "$ST"/dev "$ST"/proc "$ST"/sys "$ST"/tmp "$ST"/run "$ST"/mnt "$ST"/host "$ST"/etc
cp /bin/busybox "$ST/bin/busybox"
for a in $(/bin/busybox --list); do [ "$a" = busybox ] || ln -s busybox "$ST/bin/$a"; done
ln -s bin "$ST/sbin"
MODS="dummy_hcd libcomposite usb_f_uvc usb_f_mass_storage usb_f_uac2 usb_f_uac1 \
 uvcvideo usb-storage sd_mod snd-usb-audio vfat nls_cp437 nls_utf8 nls_iso8859-1 nls_ascii \
 9p 9pnet_virtio virtio_pci overlay loop usbip-vudc vhci-hcd"
[ -f "$KROOT/lib/modules/$KVER/modules.dep" ] || depmod -b "$KROOT" "$KVER"
for m in $MODS; do
  modprobe -d "$KROOT" -S "$KVER" --show-depends "$m" | awk '$1=="insmod"{print $2}'
done | awk '!seen[$0]++' > "$ST/modlist.full"
: > "$ST/etc/modorder"
while read -r f; do
  rel=${f#"$KROOT"/lib/modules/"$KVER"/}; base=$(basename "$f")
  case "$base" in *.ko.xz) dst=${base%.xz}; xz -dc "$f" > "$ST/lib/modules/$dst" ;;
                  *.ko.zst) dst=${base%.zst}; zstd -qdc "$f" > "$ST/lib/modules/$dst" ;;
                  *) dst=$base; cp "$f" "$ST/lib/modules/$dst" ;; esac
  echo "$dst" >> "$ST/etc/modorder"
done < "$ST/modlist.full"
rm "$ST/modlist.full"
# MODOVERRIDE=DIR: replace modules by same-named .ko files built out of tree
if [ -n "${MODOVERRIDE:-}" ]; then
  for k in "$MODOVERRIDE"/*.ko; do [ -f "$ST/lib/modules/$(basename "$k")" ] && cp "$k" "$ST/lib/modules/" && echo "override: $(basename "$k")"; done
fi
[ "${STRIP_MODSIG:-1}" = 1 ] && python3 "$HERE/strip-modsig.py" "$ST"/lib/modules/*.ko
echo "$KVER" > "$ST/etc/kver"
cp "$HERE/init" "$ST/init"; chmod +x "$ST/init"
for f in "$@"; do cp "$f" "$ST/bin/"; done
(cd "$ST" && find . | cpio -o -H newc --quiet | gzip -1) > "$OUT"
rm -rf "$ST"
echo "$OUT: $(du -h "$OUT" | cut -f1) kver=$KVER"
