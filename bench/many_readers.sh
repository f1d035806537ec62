#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Downloads the same 1 MB plain file into 1, 8 and 32 pellorin-sim readers over virtual COM at
# once (--device per reader) and reports, per run: wall time, its ratio to one reader, peak
# memory (RSS) of pellorin, and pellorin's CPU time per reader per MB.
# Targets: 8 readers at most 1.1 x the wall time of one, 32 at most 1.25 x; peak RSS at most
# 15 MB + 1 MB per extra reader; CPU per reader per MB no more than one reader's.
# Then a firmware package (64 KB application firmware and a 1 KB file) with --fast-reconnect
# into 1 and FIRMWARE_READERS (default 64) readers that boot in 4 s: wall time and its ratio to
# one reader (target at most 1.25 x), peak RSS, and pellorin's CPU time per reader.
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

# Serves n readers (with the options of the array sim_options), runs pellorin into all of them
# (with the options of pellorin_options) and leaves "wall rss user sys" in $work/time.
run_readers() { # n
    local n=$1 args=() i
    for i in $(seq "$n"); do
        "$sim" --quiet --link "$work/r$i" "${sim_options[@]}" >/dev/null &
        sim_pids+=($!)
        args+=(--device "$work/r$i")
    done
    for i in $(seq "$n"); do
        for _ in $(seq 500); do [ -e "$work/r$i" ] && break; sleep 0.01; done
    done
    measure "$work/out" "$pellorin" --terminal "${args[@]}" "${pellorin_options[@]}" \
        >"$work/time" || {
        echo "run with $n readers failed:" >&2
        tail -n 5 "$work/out" >&2
        exit 1
    }
    stop_sims
    rm -f "$work"/r*
}

# One line of the table for the run with n readers; the first run of a table is its base. CPU
# time is per reader (per MB of the 1 MB file in the first table).
print_row() { # n
    local n=$1 wall rss user sys
    read -r wall rss user sys <"$work/time"
    [ -n "$base_wall" ] || base_wall=$wall
    awk -v n="$n" -v w="$wall" -v b="$base_wall" -v r="$rss" -v u="$user" -v s="$sys" \
        'BEGIN { printf "%8d %10.2f %8.2f %10.1f %14.1f\n", n, w, w / b, r / 1024, (u + s) * 1000 / n }'
}

printf '%8s %10s %8s %10s %14s\n' readers "wall [s]" ratio "RSS [MB]" "CPU ms/rdr/MB"
base_wall=""
sim_options=()
pellorin_options=(-f "$work/data.img" -c vcom)
for n in "${counts[@]}"; do
    run_readers "$n"
    print_row "$n"
done

# The firmware package with --fast-reconnect: each reader's link goes away while it reboots (4 s),
# as a re-enumerating reader's node does, and its job's reboot wait ends when it is back.
{ head -c $((64 * 1024 - 14)) /dev/urandom; printf '21000000050016'; } >"$work/app.adl"
head -c 1024 /dev/urandom >"$work/notes.txt"
python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for path in sys.argv[2:]:
        z.write(path, path.rsplit("/", 1)[-1])' "$work/update.zip" "$work/app.adl" "$work/notes.txt"
echo
printf '%8s %10s %8s %10s %14s\n' readers "wall [s]" ratio "RSS [MB]" "CPU ms/reader"
base_wall=""
sim_options=(--reboot-silence 4000)
pellorin_options=(--fast-reconnect -f "$work/update.zip" -c vcom)
for n in 1 "${FIRMWARE_READERS:-64}"; do
    run_readers "$n"
    print_row "$n"
done
