#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every libFuzzer target for MINUTES minutes (default 5; fractions such as 0.5 work), all
# of them at once, after configuring (once) and building the fuzz preset. Each target starts
# from its seed corpus and keeps what it finds new in a working corpus of its own, which later
# runs go on from; inputs that crash a target are written to the findings folder.
# Usage: scripts/fuzz.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-5}
if ! seconds=$(awk -v m="$minutes" 'BEGIN {
        if (m !~ /^([0-9]+\.?[0-9]*|\.[0-9]+)$/ || m <= 0) exit 1
        s = int(m * 60 + 0.5); print (s < 1 ? 1 : s) }'); then
    echo "usage: $0 [MINUTES]   (MINUTES: a positive number, default 5)" >&2
    exit 64
fi

build=build/fuzz
[ -f "$build/CMakeCache.txt" ] || cmake --preset fuzz
cmake --build "$build" -j"${PELLORIN_JOBS:-6}"

fuzz_dir=$build/tests/fuzz
targets=$fuzz_dir/targets.txt
[ -s "$targets" ] || { echo "no fuzz targets listed in $targets" >&2; exit 1; }
work=$fuzz_dir/work
findings=$fuzz_dir/findings

echo "Running every fuzz target for $seconds s; logs in $work/<target>.log"
pids=()
names=()
while read -r name max_len; do
    mkdir -p "$work/$name" "$findings/$name"
    "$fuzz_dir/fuzz_$name" -max_total_time="$seconds" -max_len="$max_len" \
        -artifact_prefix="$findings/$name/" -print_final_stats=1 \
        "$work/$name" "$fuzz_dir/corpus/$name" >"$work/$name.log" 2>&1 &
    pids+=("$!")
    names+=("$name")
done <"$targets"

failed=0
for i in "${!pids[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log" | tail -n1)
        echo "  $name: no findings (${runs:-?} runs)"
    else
        echo "  $name: FAILED; see $work/$name.log and $findings/$name/"
        failed=1
    fi
done
exit "$failed"
