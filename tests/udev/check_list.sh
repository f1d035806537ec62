#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pellorin --list against the recorded system of readers.umockdev (run under umockdev-run), with
# the reader's IDs named in the settings as a deployment names its own.
# Usage: check_list.sh PELLORIN
set -euo pipefail
pellorin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/Vantrel"
printf '[General]\nUsbVendorId=8137\nUsbProductId=23153\n' >"$work/config/Vantrel/pellorin.conf"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" DISPLAY= WAYLAND_DISPLAY=

expected="usb  /dev/hidraw3  1-1.2  CRADLE-A
usb  /dev/hidraw5  1-1.10  -
vcom  /dev/ttyACM0  1-1.4  CRADLE-C"
actual=$("$pellorin" --list)
[ "$actual" = "$expected" ] || { printf 'FAIL: --list gave\n%s\n' "$actual"; exit 1; }
actual=$("$pellorin" --list -c vcom)
[ "$actual" = "vcom  /dev/ttyACM0  1-1.4  CRADLE-C" ] || { printf 'FAIL: -c vcom gave\n%s\n' "$actual"; exit 1; }
# A keyboard named as the reader is refused before anything is opened.
if "$pellorin" --device /dev/hidraw0 -f "$work/x.img" -c usb 2>"$work/err"; then
    echo "FAIL: the keyboard was accepted"; exit 1
fi
grep -q "may be a keyboard" "$work/err" || { echo "FAIL: no reason given:"; cat "$work/err"; exit 1; }
echo "--list as expected"
