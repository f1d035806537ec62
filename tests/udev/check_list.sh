#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pellorin --list against the recorded system of readers.umockdev (run under umockdev-run), with
# the reader's IDs named in the settings as a deployment names its own: the lines, the JSON
# objects checked against the published schema, readers named by serial string, and the exit
# code when no reader is there.
# Usage: check_list.sh PELLORIN SCHEMA
set -euo pipefail
pellorin=$1
schema=$2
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

# --list --json: one reader object per line, valid against the schema.
"$pellorin" --list --json >"$work/list.json" || { echo "FAIL: --list --json exited $?"; exit 1; }
python3 - "$schema" "$work/list.json" <<'EOF'
import json, sys
import jsonschema
validator = jsonschema.Draft202012Validator(json.load(open(sys.argv[1], encoding="utf-8")))
readers = [json.loads(line) for line in open(sys.argv[2], encoding="utf-8")]
for obj in readers:
    errors = sorted(validator.iter_errors(obj), key=str)
    assert not errors, f"{obj}\n{errors[0]}"
got = [(r["event"], r["mode"], r["device"], r.get("usb_path"), r["serial"], r["usb_id"])
       for r in readers]
expected = [("reader", "usb", "/dev/hidraw3", "1-1.2", "CRADLE-A", "1fc9:5a71"),
            ("reader", "usb", "/dev/hidraw5", "1-1.10", None, "1fc9:5a71"),
            ("reader", "vcom", "/dev/ttyACM0", "1-1.4", "CRADLE-C", "1fc9:5a71")]
assert got == expected, got
assert all("identified" not in r for r in readers), readers
EOF

# A reader named by its USB serial string; a serial string no reader has is refused with the
# forms a reader may be named by.
actual=$("$pellorin" --list -c usb --device serial:CRADLE-A)
[ "$actual" = "usb  /dev/hidraw3  1-1.2  CRADLE-A" ] || { printf 'FAIL: serial: gave\n%s\n' "$actual"; exit 1; }
code=0; "$pellorin" --list -c usb --device serial:CRADLE-B 2>"$work/err" || code=$?
[ "$code" = 2 ] && grep -q "serial:TEXT, port:PATH, node:PATH" "$work/err" ||
    { echo "FAIL: serial:CRADLE-B exited $code:"; cat "$work/err"; exit 1; }

# No reader with the IDs of the settings: the open code of the mode, and under --json nothing
# on stdout; the line on stderr stays as it was.
printf '[General]\nUsbVendorId=4660\nUsbProductId=22136\n' >"$work/config/Vantrel/pellorin.conf"
for args in "2|--list" "2|--list -c usb" "3|--list -c vcom" "2|--list --json" "3|--list --json -c vcom"; do
    want=${args%%|*}
    code=0; out=$("$pellorin" ${args#*|} 2>"$work/err") || code=$?
    [ "$code" = "$want" ] && [ -z "$out" ] &&
        grep -qx "pellorin: no reader (USB ID 1234:5678) is attached" "$work/err" ||
        { echo "FAIL: ${args#*|} with no reader: exit $code, stdout '$out'"; cat "$work/err"; exit 1; }
done
echo "--list as expected"
