#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root and checks it:
# the layout, the desktop entry and metainfo validators, lintian, and the
# unpacked program started by an ordinary user (command line, then the
# window under a virtual X server for a few seconds).
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(bash scripts/package-deb.sh | tail -n 1)
deb="$PWD/build/$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
dpkg-deb -x "$deb" "$root"

passed=0
failed=0
check() { # description, command...
    local what=$1
    shift
    if "$@" >/dev/null 2>&1; then
        echo "ok: $what"
        passed=$((passed + 1))
    else
        echo "FAILED: $what"
        failed=$((failed + 1))
    fi
}

for path in usr/lib/camkeeper/camkeeper usr/lib/camkeeper/res/index.html \
    usr/lib/camkeeper/res/index_Chs.html usr/share/applications/org.camkeeper.CamKeeper.desktop \
    usr/share/metainfo/org.camkeeper.CamKeeper.metainfo.xml usr/lib/udev/rules.d/70-camkeeper.rules \
    usr/share/doc/camkeeper/copyright usr/share/doc/camkeeper/changelog.gz \
    usr/share/man/man1/camkeeper.1.gz; do
    check "$path" test -f "$root/$path"
done
for size in 16 32 48 64 128 256; do
    check "icon ${size}x${size}" test -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/camkeeper.png"
done
check "usr/bin/camkeeper links to the program" \
    test "$(readlink "$root/usr/bin/camkeeper")" = ../lib/camkeeper/camkeeper
check "declared dependencies include Qt" sh -c "dpkg-deb -f '$deb' Depends | grep -q libqt5widgets5"
check "desktop-file-validate" desktop-file-validate "$root/usr/share/applications/org.camkeeper.CamKeeper.desktop"
check "appstreamcli validate" appstreamcli validate --no-net \
    "$root/usr/share/metainfo/org.camkeeper.CamKeeper.metainfo.xml"
if ! check "lintian" lintian --fail-on error,warning "$deb"; then
    lintian --fail-on error,warning "$deb" || true
fi

# An ordinary user: the program folder is not theirs, so the log goes to
# their data folder.
user=nobody
home=$(mktemp -d)
chown "$user" "$home"
as_user() { runuser -u "$user" -- env HOME="$home" XDG_DATA_HOME= CAMKEEPER_BACKEND=sim "$@"; }
check "--version as $user" sh -c "$(declare -f as_user); user=$user home=$home; \
    as_user '$root/usr/bin/camkeeper' --version | grep -q '^camkeeper '"
check "--list as $user" as_user "$root/usr/lib/camkeeper/camkeeper" --list
set +e
as_user env QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    timeout 8 "$root/usr/lib/camkeeper/camkeeper" >/dev/null 2>&1
status=$?
set -e
# 124: still running when the time was up, as a window should be.
check "window starts and stays up as $user (status $status)" test "$status" -eq 124
check "log written in the user's data folder" test -s "$home/.local/share/camkeeper/log.txt"
rm -rf "$home"

echo "deb: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
