#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's demo: builds the program, the simulated reader and the sample package
# (scripts/setup.sh with the light "demo" preset), starts the simulated reader on a
# pseudo-terminal, downloads the generated sample package into it through the command-line
# run (firmware with install and reboot, two plain files, a batch file), prints the progress
# and the exit code, and stops the simulated reader.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh demo pellorin pellorin-sim sample-package
build=build/demo
package="$PWD/$build/samples/sample-package.zip"

work="$(mktemp -d)"
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/config/Vantrel" "$work/cache" "$work/received"
"$build/sim/pellorin-sim" --quiet --record "$work/received" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 200); do
    [ -s "$work/sim.out" ] && break
    sleep 0.01
done
slave="$(head -n1 "$work/sim.out")"
[ -n "$slave" ] || { echo "pellorin-sim did not start:" >&2; cat "$work/sim.err" >&2; exit 1; }
# The settings store maps COM3 to the simulated reader's terminal.
printf '[Ports]\nCOM3=%s\n' "$slave" >"$work/config/Vantrel/pellorin.conf"

echo
echo "Simulated reader on $slave (COM3). Downloading the sample package (about 30 s: the"
echo "firmware file makes the reader install and reboot):"
echo "\$ pellorin -f $package -c vcom -p 3"
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    "$build/src/pellorin" -f "$package" -c vcom -p 3 || rc=$?
echo
echo "Exit code: $rc"
echo "The reader stored:"
ls -l "$work/received" | tail -n +2
exit "$rc"
