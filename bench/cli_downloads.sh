#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times command-line downloads into pellorin-sim on a pseudo-terminal and sets each beside the
# floor the protocol itself imposes, with the run's peak memory:
#   1. a 1 MB plain file over virtual COM
#   2. a 100 KB plain file over RS-232 at 115200 bit/s
#   3. an application firmware file (64 KB) with install, reboot, reconnect and factory defaults
# Target: within 1 % or 50 ms of the floor, whichever is larger; peak RSS at most 15 MB.
#
#   bench/cli_downloads.sh [BUILD_DIR]      (default: build/default)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/default}"
pellorin="$build/src/pellorin"
sim="$build/sim/pellorin-sim"
for program in "$pellorin" "$sim"; do
    [ -x "$program" ] || { echo "missing $program: build first (scripts/setup.sh)" >&2; exit 1; }
done
if [ ! -x /usr/bin/time ]; then
    echo "Installing: time"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends time
fi

work="$(mktemp -d)"
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# --- The floor, in milliseconds, from the protocol's fixed pauses, waits and read limits. ---
# Every receive waits its full reply wait, then reads; a read that gets bytes ends 1 ms (the
# interval limit) after the last one, an empty read lasts the line's total limit: 1 ms per
# byte of the 255-byte block plus 1 ms.
read_limit=1
empty_read=256
receive() { echo $(( $1 + read_limit )); }
# Handshake: probe, three 'P' with 100 ms pauses before the second and third, 100 ms pause,
# identity query with 500 ms; the command-line run then queries the identity (100 ms) itself.
handshake=$(( $(receive 100) * 4 + 3 * 100 + $(receive 500) ))
connect=$(( handshake + $(receive 100) ))
begin=$(receive 200)            # '1' and its reply wait
store_delay=200                 # pellorin-sim confirms stored files after 200 ms
install_delay=2000              # ... and firmware after 2 s
# A timed wait of S seconds sleeps a tick of S*10 ms, then polls: a 1 ms wait and a read. The
# wait ends with the first poll whose read sees the reader's confirmation arrive.
wait_until() { # seconds confirmation_ms
    local t=0
    while :; do
        t=$(( t + $1 * 10 + 1 ))
        if [ "$2" -le $(( t + empty_read )) ]; then
            [ "$2" -gt $t ] && t=$2
            echo $(( t + read_limit ))
            return
        fi
        t=$(( t + empty_read ))
    done
}
storing_seconds() { # size
    local ms=$(( $1 / 100 )); [ $ms -lt 200 ] && ms=200
    local s=$(( ms / 1000 )); [ $s -lt 1 ] && s=1
    echo $s
}
blocks() { echo $(( ($1 + 239) / 240 )); }

floor_plain() { # size pause_per_block_ms
    echo $(( connect + begin + $(blocks "$1") * $2 + $(wait_until "$(storing_seconds "$1")" $store_delay) ))
}
floor_firmware() { # size
    local reboot=20000
    local reopen=$(( handshake + 100 + $(receive 100) ))   # reopen ends with 'W'
    local defaults=$(( 2 * $(receive 100) ))               # 'J' and 'W'
    echo $(( connect + begin + $(wait_until 100 $install_delay) + reboot + reopen + defaults ))
}
# Bytes on the wire: 240 data bytes travel in a 249-byte packet, plus the end command. A
# pseudo-terminal moves them at memory speed whatever the rate, so this is shown, not counted.
wire_ms() { # size bits_per_second
    echo $(( ( $(blocks "$1") * 249 * 10 * 1000 ) / $2 ))
}

# --- One run. ---
start_sim() {
    mkdir -p "$work/received" "$work/config/Vantrel" "$work/cache"
    "$sim" --quiet --record "$work/received" "$@" >"$work/sim.out" 2>"$work/sim.err" &
    sim_pid=$!
    for _ in $(seq 200); do
        [ -s "$work/sim.out" ] && break
        sleep 0.01
    done
    printf '[Ports]\nCOM3=%s\n' "$(head -n1 "$work/sim.out")" >"$work/config/Vantrel/pellorin.conf"
}
stop_sim() {
    kill "$sim_pid" && wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
}

printf '%-34s %10s %10s %8s %8s %9s %7s  %s\n' case measured floor over target "peak RSS" exit result
report() { # label measured floor rss_kb exit
    local over=$(( $2 - $3 ))
    local target=$(( $3 / 100 )); [ $target -lt 50 ] && target=50
    local verdict=ok
    [ $over -gt $target ] && verdict="MISSED time"
    [ "$4" -gt 15360 ] && verdict="$verdict MISSED memory"
    [ "$5" -ne 0 ] && verdict="FAILED (exit $5)"
    printf '%-34s %8d ms %7d ms %5d ms %5d ms %6d.%01d MB %7d  %s\n' "$1" "$2" "$3" "$over" \
        "$target" $(( $4 / 1024 )) $(( ($4 % 1024) * 10 / 1024 )) "$5" "$verdict"
}

run_case() { # label file expected_file_in_record args...
    local label="$1" file="$2" expect="$3"; shift 3
    rm -rf "$work/received" "$work/cache"
    start_sim
    local t0 t1 rc=0
    t0=$(date +%s%N)
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
        /usr/bin/time -v -o "$work/time.txt" "$pellorin" -f "$file" "$@" >"$work/run.out" 2>&1 || rc=$?
    t1=$(date +%s%N)
    stop_sim
    if [ -n "$expect" ] && ! cmp -s "$file" "$work/received/$expect"; then
        echo "$label: the reader did not receive the file's bytes" >&2
        rc=99
    fi
    local rss
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    MEASURED=$(( (t1 - t0) / 1000000 ))
    RSS=$rss
    RC=$rc
}

head -c $((1024 * 1024)) /dev/urandom >"$work/onemeg.img"
head -c $((100 * 1024)) /dev/urandom >"$work/hundredk.img"
{ head -c $((64 * 1024 - 14)) /dev/urandom; printf '21000000050016'; } >"$work/app.adl"

run_case "1 MB plain file, virtual COM" "$work/onemeg.img" onemeg.img -c vcom -p 3
report "1 MB plain file, virtual COM" $MEASURED "$(floor_plain $((1024 * 1024)) 0)" "$RSS" $RC
echo "    (bytes on the wire at 115200 bit/s would take $(wire_ms $((1024 * 1024)) 115200) ms; the USB virtual COM port and the pseudo-terminal have no such rate)"

run_case "100 KB plain file, RS-232 115200" "$work/hundredk.img" hundredk.img -c serial -p 3 -b 115200
report "100 KB plain file, RS-232 115200" $MEASURED "$(floor_plain $((100 * 1024)) 40)" "$RSS" $RC
echo "    (427 pauses of 40 ms; at 115200 bit/s each 249-byte block takes 21 ms, inside its pause: wire total $(wire_ms $((100 * 1024)) 115200) ms)"

run_case "64 KB firmware, install + reboot" "$work/app.adl" end-3.bin -c vcom -p 3
report "64 KB firmware, install + reboot" $MEASURED "$(floor_firmware $((64 * 1024)))" "$RSS" $RC
