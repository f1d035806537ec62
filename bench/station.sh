#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A station with readers arriving over a minute: 50 pellorin-sim readers appear (their --link
# paths, named with --device) at random moments over 60 s of wall time, each is downloaded a
# 32 KB plain file once. Reports the time from a reader's arrival (its link appearing) to the
# first command it receives (median and maximum), and the station's CPU use and resident memory
# while idle (10 s before any reader) and while busy (the minute of arrivals).
#
#   bench/station.sh [BUILD_DIR] [READERS] [SECONDS]     (default: build/default 50 60)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/default}"
readers="${2:-50}"
seconds="${3:-60}"
pellorin="$build/src/pellorin"
sim="$build/sim/pellorin-sim"
for program in "$pellorin" "$sim"; do
    [ -x "$program" ] || { echo "missing $program: build first (scripts/setup.sh)" >&2; exit 1; }
done
command -v python3 >/dev/null || { echo "needs python3" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

PELLORIN="$pellorin" SIM="$sim" WORK="$work" READERS="$readers" SECONDS_OVER="$seconds" \
python3 - <<'PY'
import os, random, signal, statistics, subprocess, time

pellorin, sim, work = os.environ["PELLORIN"], os.environ["SIM"], os.environ["WORK"]
readers, over = int(os.environ["READERS"]), float(os.environ["SECONDS_OVER"])
tick = os.sysconf("SC_CLK_TCK")
with open(f"{work}/app.bin", "wb") as f:
    f.write(bytes(random.Random(1).randrange(256) for _ in range(32 * 1024)))
env = dict(os.environ, XDG_CONFIG_HOME=f"{work}/config", XDG_CACHE_HOME=f"{work}/cache",
           LANGUAGE="en")
for name in ("DISPLAY", "WAYLAND_DISPLAY"):
    env.pop(name, None)

def cpu_s(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def rss_kb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0

links = [f"{work}/r{n}" for n in range(readers)]
args = [pellorin, "--station", "-f", f"{work}/app.bin", "-c", "vcom",
        "--journal", f"{work}/station.jsonl"]
for link in links:
    args += ["--device", link]
station = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(1)
cpu0, t0 = cpu_s(station.pid), time.monotonic()
time.sleep(10)
idle_cpu = (cpu_s(station.pid) - cpu0) / (time.monotonic() - t0) * 100
idle_rss = rss_kb(station.pid)

rng = random.Random(50)
arrivals = sorted(rng.uniform(0, over) for _ in range(readers))
sims, arrived, first = [], {}, {}
start = time.monotonic()
cpu1, busy_rss = cpu_s(station.pid), idle_rss
pending = list(enumerate(arrivals))
while pending or len(first) < readers:
    now = time.monotonic()
    while pending and now - start >= pending[0][1]:
        n, _ = pending.pop(0)
        err = open(f"{work}/sim{n}.err", "w")
        sims.append(subprocess.Popen([sim, "--serial", str(2000000000 + n), "--link", links[n]],
                                     stdout=subprocess.DEVNULL, stderr=err))
        while not os.path.lexists(links[n]):
            time.sleep(0.0005)
        arrived[n] = time.monotonic()
    for n in arrived:
        if n not in first and os.path.getsize(f"{work}/sim{n}.err") > 0:
            first[n] = time.monotonic()
    busy_rss = max(busy_rss, rss_kb(station.pid))
    if now - start > over + 120:
        break
    time.sleep(0.001)
busy_cpu = (cpu_s(station.pid) - cpu1) / (time.monotonic() - start) * 100
deadline = time.monotonic() + 120
def done_count():
    try:
        return sum('"outcome":"done"' in l for l in open(f"{work}/station.jsonl"))
    except FileNotFoundError:
        return 0
while done_count() < readers and time.monotonic() < deadline:
    time.sleep(0.1)
station.send_signal(signal.SIGINT)
station.wait()
for p in sims:
    p.terminate()
    p.wait()

delays = sorted((first[n] - arrived[n]) * 1000 for n in first)
print(f"{readers} readers over {over:.0f} s; {done_count()} done, first command seen for {len(delays)}")
if delays:
    print(f"arrival to first command: median {statistics.median(delays):.1f} ms, "
          f"max {max(delays):.1f} ms")
print(f"station idle: CPU {idle_cpu:.2f} %, RSS {idle_rss / 1024:.1f} MB")
print(f"station busy: CPU {busy_cpu:.2f} % of one core, peak RSS {busy_rss / 1024:.1f} MB")
PY
