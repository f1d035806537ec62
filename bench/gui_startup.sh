#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The wizard's start-up: time from starting the process to its first page drawn, and the peak
# memory, on the offscreen platform. Target: at most 300 ms.
# Usage: bench/gui_startup.sh [build-dir] [runs]   (build-dir default: build/gui)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/gui}"
runs="${2:-15}"
probe="$build/tests/gui/gui_startup_probe"
if [[ ! -x "$probe" ]]; then
  cmake --build "$build" --target gui_startup_probe >/dev/null
fi

# A private configuration and cache, so the user's settings are neither read nor written.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

"$probe" >/dev/null 2>&1 || true  # warm the file cache once
times=()
peak=0
for ((i = 0; i < runs; i++)); do
  line="$(PROBE_T0="$(date +%s%N)" "$probe" 2>/dev/null)"
  ms="${line#first_page_ms=}"; ms="${ms%% *}"
  kb="${line##*peak_rss_kb=}"
  times+=("$ms")
  (( kb > peak )) && peak="$kb"
done
sorted="$(printf '%s\n' "${times[@]}" | sort -n)"
median="$(sed -n "$(( (runs + 1) / 2 ))p" <<<"$sorted")"
echo "runs: $runs"
echo "first page drawn: median ${median} ms, min $(head -1 <<<"$sorted") ms, max $(tail -1 <<<"$sorted") ms (target 300 ms)"
echo "peak memory: $(( peak / 1024 )) MiB (${peak} KiB)"
