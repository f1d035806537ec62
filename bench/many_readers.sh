#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Downloads the same 1 MB plain file into 1, 8 and 32 pellorin-sim readers over virtual COM at
# once (--device per reader) and reports, per run: wall time, its ratio to one reader, peak
# memory (RSS) of pellorin, and pellorin's CPU time per reader per MB.
# Targets: 8 readers at most 1.1 x the wall time of one, 32 at most 1.25 x; peak RSS at most
# 15 MB + 1 MB per extra reader; CPU per reader per MB no more than one reader's.
#
#   bench/many_readers.sh [BUILD_DIR] [COUNTS...]     (default: build/default 1 8 32)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/default}"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 8 32)
pellorin="$build/src/pellorin"
sim="$build/sim/pellorin-sim"
for program in "$pellorin" "$sim"; do
    [ -x "$program" ] || { echo "missing $program: build first (scripts/setup.sh)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
# Wall and CPU time of one run from the shell's own timer (to the millisecond; /usr/bin/time
# rounds CPU time to 10 ms, too coarse for one reader), peak RSS from /usr/bin/time.
measure() { # output-file command...
    local out=$1
    shift
    local TIMEFORMAT='%3R %3U %3S'
    { time /usr/bin/time -f '%M' -o "$work/rss" "$@" >"$out" 2>&1; } 2>"$work/clock"
    read -r wall user sys <"$work/clock"
    echo "$wall $(cat "$work/rss") $user $sys"
}

work="$(mktemp -d)"
sim_pids=()
stop_sims() {
    for pid in "${sim_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${sim_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    sim_pids=()
}
cleanup() {
    stop_sims
    rm -rf "$work"
}
trap cleanup EXIT

head -c $((1024 * 1024)) /dev/urandom >"$work/data.img"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" DISPLAY= WAYLAND_DISPLAY=
export LANGUAGE=en

printf '%8s %10s %8s %10s %14s\n' readers "wall [s]" ratio "RSS [MB]" "CPU ms/rdr/MB"
base_wall=""
for n in "${counts[@]}"; do
    args=()
    for i in $(seq "$n"); do
        "$sim" --quiet --link "$work/r$i" >/dev/null &
        sim_pids+=($!)
        args+=(--device "$work/r$i")
    done
    for i in $(seq "$n"); do
        for _ in $(seq 200); do [ -e "$work/r$i" ] && break; sleep 0.01; done
    done
    measure "$work/out" "$pellorin" --terminal "${args[@]}" -f "$work/data.img" -c vcom \
        >"$work/time" || {
        echo "run with $n readers failed:" >&2
        tail -n 5 "$work/out" >&2
        exit 1
    }
    read -r wall rss user sys <"$work/time"
    [ -n "$base_wall" ] || base_wall=$wall
    awk -v n="$n" -v w="$wall" -v b="$base_wall" -v r="$rss" -v u="$user" -v s="$sys" \
        'BEGIN { printf "%8d %10.2f %8.2f %10.1f %14.1f\n", n, w, w / b, r / 1024, (u + s) * 1000 / n }'
    stop_sims
    rm -f "$work"/r*
done
