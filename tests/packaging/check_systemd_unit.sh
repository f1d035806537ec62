#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Verifies a systemd unit of the project with systemd-analyze (its program replaced by the one
# just built, no man lookups), and that it keeps the confinement the service relies on.
# Skips (77) where systemd-analyze is missing or cannot run.
# Usage: check_systemd_unit.sh UNIT PROGRAM
set -u

unit=$1
program=$2
if ! command -v systemd-analyze >/dev/null; then
    echo "SKIP: systemd-analyze is not installed"
    exit 77
fi
if ! systemd-analyze --version >/dev/null 2>&1; then
    echo "SKIP: systemd-analyze cannot run here"
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
name=$(basename "$unit")
sed "s#/usr/bin/pellorin #$program #" "$unit" >"$tmp/$name"
out=$(systemd-analyze verify --man=no "$tmp/$name" 2>&1)
rc=$?
if [ $rc -ne 0 ] || [ -n "$out" ]; then
    echo "FAIL: systemd-analyze verify $name (exit $rc):"
    echo "$out"
    exit 1
fi
for line in ProtectSystem=strict ProtectHome=yes PrivateTmp=yes StateDirectory=pellorin \
    Restart=on-failure "DeviceAllow=char-hidraw rw" "DeviceAllow=char-ttyACM rw"; do
    grep -qx -- "$line" "$unit" || { echo "FAIL: $name lacks $line"; exit 1; }
done
echo "$name verifies cleanly"
