#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times command-line downloads into pellorin-sim on a pseudo-terminal and sets each beside the
# floor that the protocol and the line impose, with the peak memory of the run and of the
# simulated reader:
#   1. a 1 MB plain file over virtual COM
#   2. a 100 KB plain file over RS-232 at 115200 bit/s
#   3. the same with a reader that never confirms the store
#   4. a 100 KB plain file over virtual COM with a reader that never confirms the store
#   5. an application firmware file (64 KB) with install, reboot, reconnect and factory defaults
#   6. the same with a reader that boots in 4 s, without and with --fast-reconnect (floor: the
#      plan's, from pellorin-plan-floor; with it the reboot wait ends when the reader is back)
# Target: within 1 % or 50 ms of the floor, whichever is larger; peak RSS at most 15 MB.
#
# The floor counts the protocol's fixed pauses, waits and read limits, the time the data takes
# to be taken in (measured by a minimal writer on a fresh pellorin-sim: for a virtual-COM case
# the median of three samples around its run, printed with the case), and on
# RS-232 also each block's time on the wire at the line's bit rate, which the program waits out
# before its pause after the block. The measured time leaves out the script's own processes
# (env and time around the program, measured around /bin/true in the same run).
#
#   bench/cli_downloads.sh [BUILD_DIR]      (default: build/default)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/default}"
pellorin="$build/src/pellorin"
sim="$build/sim/pellorin-sim"
intake="$build/bench/pty_intake"
for program in "$pellorin" "$sim" "$intake"; do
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

now_us() { local t=${EPOCHREALTIME/./}; echo $(( 10#$t )); }

# --- One run. ---
SIM_PEAK_KB=0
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
    SIM_PEAK_KB=$(awk '/^VmHWM:/ {print $2}' "/proc/$sim_pid/status" 2>/dev/null || echo 0)
    kill "$sim_pid" && wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
}

# The harness around the program: env and /usr/bin/time, timed around /bin/true.
harness_us() {
    local best=-1 t0 t1
    for _ in 1 2 3 4 5; do
        t0=$(now_us)
        env -u DISPLAY XDG_CONFIG_HOME="$work/config" /usr/bin/time -v -o "$work/true.txt" /bin/true
        t1=$(now_us)
        if [ $best -lt 0 ] || [ $(( t1 - t0 )) -lt $best ]; then best=$(( t1 - t0 )); fi
    done
    echo $best
}

run_case() { # file expected_file_in_record sim_args -- pellorin args...
    local file="$1" expect="$2"; shift 2
    local sim_args=()
    while [ "$1" != "--" ]; do sim_args+=("$1"); shift; done
    shift
    rm -rf "$work/received" "$work/cache"
    start_sim "${sim_args[@]}"
    local t0 t1 rc=0
    t0=$(now_us)
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
        /usr/bin/time -v -o "$work/time.txt" "$pellorin" -f "$file" "$@" >"$work/run.out" 2>&1 || rc=$?
    t1=$(now_us)
    stop_sim
    if [ -n "$expect" ] && ! cmp -s "$file" "$work/received/$expect"; then
        echo "the reader did not receive the bytes of $file" >&2
        rc=99
    fi
    MEASURED=$(( (t1 - t0 - HARNESS_US) / 1000 ))
    RSS=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    RC=$rc
}

# --- The floor, in microseconds. ---
# A receive waits its full reply wait, then reads; a read that gets bytes ends 1 ms (the
# interval limit) after the last one.
read_limit=1000
receive() { echo $(( $1 * 1000 + read_limit )); }
# Handshake: probe, three 'P' with 100 ms pauses before the second and third, 100 ms pause,
# identity query with 500 ms; the command-line run then queries the identity (100 ms) itself.
handshake=$(( $(receive 100) * 4 + 3 * 100000 + $(receive 500) ))
connect=$(( handshake + $(receive 100) ))
begin=$(receive 200)            # '1' and its reply wait
store_delay=200000              # pellorin-sim confirms stored files after 200 ms
install_delay=2000000           # ... and firmware after 2 s
never=-1
# A timed wait of S seconds sleeps a tick of S*10 ms, then polls: a 1 ms wait and a read that
# takes only what has arrived. The wait ends with the first poll that sees the confirmation,
# whose read ends 1 ms after its last byte; without one it runs its 100 ticks.
wait_until() { # seconds confirmation_us
    local t=0 tick
    for tick in $(seq 100); do
        t=$(( t + $1 * 10000 + 1000 ))
        if [ "$2" -ge 0 ] && [ "$2" -le $t ]; then
            echo $(( t + read_limit ))
            return
        fi
    done
    echo $t
}
storing_seconds() { # size
    local ms=$(( $1 / 100 )); [ $ms -lt 200 ] && ms=200
    local s=$(( ms / 1000 )); [ $s -lt 1 ] && s=1
    echo $s
}
# Data blocks of 240 bytes travel in packets 9 bytes longer.
full_blocks() { echo $(( $1 / 240 )); }
last_block() { echo $(( $1 % 240 )); }
packet() { echo $(( $1 + 9 )); }
# Time to be taken in by the pseudo-terminal and pellorin-sim, at the measured rate.
intake_us() { echo $(( $1 * INTAKE_NS_PER_BYTE / 1000 )); }
# Time on a wire of this bit rate: 10 bits a byte (8N1).
wire_us() { echo $(( ($1 * 10 * 1000000 + $2 - 1) / $2 )); }
# The transfer's blocks: over RS-232 each waits out its wire time (or its intake, if slower)
# and then the 40 ms pause; over virtual COM they are taken in back to back.
blocks_us() { # size bits_per_second (0: virtual COM)
    local full last; full=$(full_blocks "$1"); last=$(last_block "$1")
    if [ "$2" -eq 0 ]; then
        local bytes=$(( full * $(packet 240) ))
        [ "$last" -gt 0 ] && bytes=$(( bytes + $(packet "$last") ))
        intake_us $bytes
        return
    fi
    block_us() {
        local w i; w=$(wire_us "$(packet "$1")" "$2"); i=$(intake_us "$(packet "$1")")
        [ "$i" -gt "$w" ] && w=$i
        echo $(( w + 40000 ))
    }
    local total=$(( full * $(block_us 240 "$2") ))
    [ "$last" -gt 0 ] && total=$(( total + $(block_us "$last" "$2") ))
    echo $total
}
floor_plain() { # size bits_per_second confirmation_us
    echo $(( connect + begin + $(blocks_us "$1" "$2") + $(wait_until "$(storing_seconds "$1")" "$3") ))
}
floor_firmware() { # size
    local reboot=20000000
    local reopen=$(( handshake + 100000 + $(receive 100) ))   # reopen ends with 'W'
    local defaults=$(( 2 * $(receive 100) ))                  # 'J' and 'W'
    echo $(( connect + begin + $(blocks_us "$1" 0) + $(wait_until 100 $install_delay) + reboot + reopen + defaults ))
}

printf '%-40s %10s %10s %8s %8s %9s %9s %4s  %s\n' case measured floor over target "peak RSS" "sim peak" exit result
report() { # label floor_us
    local floor=$(( $2 / 1000 ))
    local over=$(( MEASURED - floor ))
    local target=$(( floor / 100 )); [ $target -lt 50 ] && target=50
    local verdict=ok
    [ $over -gt $target ] && verdict="MISSED time"
    [ "$RSS" -gt 15360 ] && verdict="$verdict MISSED memory"
    [ "$RC" -ne 0 ] && verdict="FAILED (exit $RC)"
    printf '%-40s %7d ms %7d ms %5d ms %5d ms %6d.%01d MB %6d.%01d MB %4d  %s\n' "$1" "$MEASURED" \
        "$floor" "$over" "$target" $(( RSS / 1024 )) $(( (RSS % 1024) * 10 / 1024 )) \
        $(( SIM_PEAK_KB / 1024 )) $(( (SIM_PEAK_KB % 1024) * 10 / 1024 )) "$RC" "$verdict"
    if [ -n "$INTAKE_SPREAD" ]; then
        echo "    (intake in this floor: median of $INTAKE_SPREAD ms per MB, taken around the run)"
        INTAKE_SPREAD=""
    fi
}

# One sample of the pseudo-terminal's and pellorin-sim's intake, for 1 MB of blocks on a fresh
# pellorin-sim: INTAKE_BYTES in INTAKE_MS. The case's own pellorin-sim figures are kept.
intake_sample() {
    local peak=$SIM_PEAK_KB
    start_sim
    read -r INTAKE_BYTES INTAKE_MS < <("$intake" "$(head -n1 "$work/sim.out")" $((1024 * 1024)))
    stop_sim
    SIM_PEAK_KB=$peak
}
ns_per_byte() { awk -v b="$INTAKE_BYTES" -v ms="$1" 'BEGIN { printf "%d", ms * 1000000 / b }'; }
# The intake varies a lot on a shared host, so a virtual-COM case takes its floor's intake from
# the median of three samples, one before the run and two after it, and shows their spread.
INTAKE_SPREAD=""
around_intake() { # command...
    local samples=()
    intake_sample
    samples+=("$INTAKE_MS")
    "$@"
    for _ in 1 2; do
        intake_sample
        samples+=("$INTAKE_MS")
    done
    local sorted median
    sorted=$(printf '%s\n' "${samples[@]}" | sort -n | paste -sd' ')
    median=$(echo "$sorted" | awk '{print $2}')
    INTAKE_NS_PER_BYTE=$(ns_per_byte "$median")
    INTAKE_SPREAD="${sorted// /, }"
}

head -c $((1024 * 1024)) /dev/urandom >"$work/onemeg.img"
head -c $((100 * 1024)) /dev/urandom >"$work/hundredk.img"
{ head -c $((64 * 1024 - 14)) /dev/urandom; printf '21000000050016'; } >"$work/app.adl"

# The pseudo-terminal's and pellorin-sim's intake, measured on 1 MB of blocks (the RS-232 cases
# use this one; the virtual-COM cases take samples around their runs).
intake_sample
INTAKE_NS_PER_BYTE=$(ns_per_byte "$INTAKE_MS")
HARNESS_US=$(harness_us)
echo "intake of pseudo-terminal and pellorin-sim: $INTAKE_BYTES bytes in $INTAKE_MS ms;" \
    "harness around the program: $(( HARNESS_US / 1000 )).$(( HARNESS_US % 1000 / 100 )) ms (left out)"

around_intake run_case "$work/onemeg.img" onemeg.img -- -c vcom -p 3
report "1 MB plain file, virtual COM" "$(floor_plain $((1024 * 1024)) 0 $store_delay)"

run_case "$work/hundredk.img" hundredk.img -- -c serial -p 3 -b 115200
report "100 KB plain file, RS-232 115200" "$(floor_plain $((100 * 1024)) 115200 $store_delay)"

run_case "$work/hundredk.img" hundredk.img --store-delay never -- -c serial -p 3 -b 115200
report "100 KB RS-232 115200, not confirmed" "$(floor_plain $((100 * 1024)) 115200 $never)"

around_intake run_case "$work/hundredk.img" hundredk.img --store-delay never -- -c vcom -p 3
report "100 KB virtual COM, not confirmed" "$(floor_plain $((100 * 1024)) 0 $never)"

around_intake run_case "$work/app.adl" end-3.bin -- -c vcom -p 3
report "64 KB firmware, install + reboot" "$(floor_firmware $((64 * 1024)))"
block_wire=$(wire_us 249 115200)
echo "    (RS-232 blocks: 249 bytes of 10 bits at 115200 bit/s, $(( block_wire / 1000 )).$(( block_wire % 1000 / 100 )) ms on the wire each, then the 40 ms pause)"

# --- The firmware case with a 4 s boot, without and with --fast-reconnect. The floors come from
# the plan's step times (pellorin-plan-floor, the numbers `pellorin --plan` shows) and the
# measured intake of the blocks, which a plan cannot know; the first lines show that they agree
# with the shell's floors above. The simulated reader serves a link that goes away while it
# reboots, as a re-enumerating reader's node does, and COM3 names the link.
firmware_fast_reconnect_cases() {
    local floor_tool="$build/bench/pellorin-plan-floor" boot=4000
    [ -x "$floor_tool" ] || { echo "missing $floor_tool: build first" >&2; return 1; }
    local install_ms=$(( install_delay / 1000 )) store_ms=$(( store_delay / 1000 ))
    plan_us() { # file mode bits_per_second install_ms store_ms boot_ms [fast]
        echo $(( $("$floor_tool" "$@") * 1000 ))
    }
    local size label shell plan
    for size in "onemeg.img vcom 0 $((1024 * 1024))" "hundredk.img serial 115200 $((100 * 1024))" \
        "app.adl vcom 0 $((64 * 1024))"; do
        set -- $size
        if [ "$1" = app.adl ]; then
            shell=$(floor_firmware "$4")
            plan=$(( $(plan_us "$work/$1" "$2" "$3" $install_ms $store_ms -1) + $(blocks_us "$4" 0) ))
        else
            shell=$(floor_plain "$4" "$3" $store_delay)
            plan=$(plan_us "$work/$1" "$2" "$3" 0 $store_ms -1)
            [ "$3" -eq 0 ] && plan=$(( plan + $(blocks_us "$4" 0) ))
        fi
        echo "    floor of $1 over $2: shell $(( shell / 1000 )) ms, plan $(( plan / 1000 )) ms"
        [ $(( shell / 1000 - plan / 1000 )) -le 1 ] && [ $(( plan / 1000 - shell / 1000 )) -le 1 ] ||
            echo "    the plan's floor DISAGREES with the shell's" >&2
    done

    local fast floor
    for fast in "" --fast-reconnect; do
        around_intake run_firmware_boot_case "$fast" $boot
        floor=$(( $(plan_us "$work/app.adl" vcom 0 $install_ms $store_ms $boot ${fast:+fast}) + \
            $(blocks_us $((64 * 1024)) 0) ))
        report "64 KB firmware, 4 s boot${fast:+, fast}" "$floor"
    done
}
run_firmware_boot_case() { # fast boot_ms
    local fast=$1 boot=$2 t0 t1 rc
    rm -rf "$work/received" "$work/cache"
    start_sim --link "$work/ttysim" --reboot-silence $boot
    printf '[Ports]\nCOM3=%s\n' "$work/ttysim" >"$work/config/Vantrel/pellorin.conf"
    rc=0
    t0=$(now_us)
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
        /usr/bin/time -v -o "$work/time.txt" "$pellorin" $fast -f "$work/app.adl" -c vcom -p 3 \
        >"$work/run.out" 2>&1 || rc=$?
    t1=$(now_us)
    stop_sim
    MEASURED=$(( (t1 - t0 - HARNESS_US) / 1000 ))
    RSS=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    RC=$rc
}
firmware_fast_reconnect_cases
