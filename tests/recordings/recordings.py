#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Recorded sessions as test data. Each case runs pellorin --json --record against
pellorin-sim on a pseudo-terminal; NAME.jsonl keeps the recording, NAME.outcome.json the exit
code and the events (without their times and the sandbox's paths) that the run ended with.

  recordings.py record PELLORIN SIM [NAME...]   regenerate the recordings (all by default)
  recordings.py replay PELLORIN SIM NAME        replay one against the current pellorin: the
                                                same exit code and events, no divergence
  recordings.py diverge PELLORIN SIM            a recording with one byte of the first data
                                                block changed names that byte and both sides

usb-*.jsonl come from the USB virtual machine's real hidraw path: its case usb-record-replay
prints them, usb-vm-test.sh keeps them in its work folder's recordings/ (copy them here), and
its case usb-replay-library replays them there.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def firmware(header, size=4000):
    data = bytearray((i * 7 + 3) & 0xFF for i in range(size))
    data[20:34] = header.encode()
    return bytes(data)


def pattern(size):
    return bytes((i * 13 + 5) & 0xFF for i in range(size))


# name: (file name, file bytes, pellorin-sim options, pellorin options before those of the
# file and the connection, which are -c vcom -p 3 unless the options name another mode).
# Confirmations come between the 100 ms progress ticks of the host's waits, never on one.
STORE = ["--store-delay", "250"]
CASES = {
    "plain-file": ("logo.img", pattern(3000), STORE, []),
    "firmware-reboot": ("app.dl", firmware("24000000050016"),
                        ["--install-delay", "550", "--reboot-silence", "1550"],
                        ["--fast-reconnect"]),
    "repeated-replies": ("logo.img", pattern(1000),
                         ["--repeat-replies", "20", "--repeat-apart", *STORE], []),
    "silent-reader": ("logo.img", pattern(10), ["--no-probe", "--refuse", "PIWJ"], []),
    # On RS-232 the blocks go out at the line's pace, so the reader is missed at the next one.
    "vanish-block-11": ("big.img", pattern(240 * 50), ["--unplug-after-blocks", "11"],
                        ["-c", "serial", "-b", "115200"]),
}


class Sandbox:
    def __init__(self, root):
        self.root = root
        self.link = f"{root}/reader"
        os.makedirs(f"{root}/config/Vantrel", exist_ok=True)
        with open(f"{root}/config/Vantrel/pellorin.conf", "w", encoding="utf-8") as f:
            f.write(f"[Ports]\nCOM3={self.link}\n")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        self.env.update(XDG_CONFIG_HOME=f"{root}/config", XDG_CACHE_HOME=f"{root}/cache",
                        XDG_STATE_HOME=f"{root}/state", LANGUAGE="en", LANG="C.UTF-8")

    def run(self, pellorin, sim, name, sim_options, record=None):
        file_name, data, _, options = CASES[name]
        path = f"{self.root}/{file_name}"
        with open(path, "wb") as f:
            f.write(data)
        proc_sim = subprocess.Popen([sim, "--quiet", "--link", self.link, *sim_options],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            proc_sim.stdout.readline()  # the terminal is there
            mode = [] if "-c" in options else ["-c", "vcom"]
            args = [pellorin, "--json", *options, "-f", path, *mode, "-p", "3"]
            if record:
                args[1:1] = ["--record", record]
            start = time.monotonic()
            proc = subprocess.run(args, env=self.env, capture_output=True, text=True,
                                  timeout=240)
            elapsed = time.monotonic() - start
        finally:
            proc_sim.terminate()
            _, sim_err = proc_sim.communicate(timeout=30)
        events = [self.normal(json.loads(line)) for line in proc.stdout.splitlines()]
        return proc.returncode, events, elapsed, sim_err

    def normal(self, event):
        """An event without what differs from run to run: its times, the sandbox, and the
        share of a wait that had passed at a progress tick (a few milliseconds of load move it
        by a point; the ticks themselves and their order stay)."""
        timed = event.get("event") == "progress" and event.get("phase") != "sending"
        kept = {}
        for key, value in event.items():
            if key in ("time", "elapsed") or (timed and key in ("current", "overall")):
                continue
            if isinstance(value, str):
                value = value.replace(self.root, "ROOT")
            kept[key] = value
        return kept


def record(pellorin, sim, names):
    for name in names or CASES:
        with tempfile.TemporaryDirectory() as root:
            recording = f"{HERE}/{name}.jsonl"
            code, events, elapsed, _ = Sandbox(root).run(pellorin, sim, name, CASES[name][2],
                                                         recording)
        with open(f"{HERE}/{name}.outcome.json", "w", encoding="utf-8") as f:
            json.dump({"code": code, "elapsed": round(elapsed, 3), "events": events}, f,
                      indent=1, sort_keys=True)
            f.write("\n")
        print(f"{name}: exit {code}, {len(events)} events, {elapsed:.3f} s, "
              f"{os.path.getsize(recording)} bytes recorded")


def replay_run(pellorin, sim, name, recording):
    with tempfile.TemporaryDirectory() as root:
        return Sandbox(root).run(pellorin, sim, name, ["--replay", recording])


def replay(pellorin, sim, name):
    with open(f"{HERE}/{name}.outcome.json", encoding="utf-8") as f:
        outcome = json.load(f)
    code, events, elapsed, sim_err = replay_run(pellorin, sim, name, f"{HERE}/{name}.jsonl")
    diverged = [line for line in sim_err.splitlines() if "replay diverged" in line]
    assert not diverged, f"{name}: the run no longer matches the recording:\n{diverged[0]}"
    assert code == outcome["code"], f"{name}: exit {code}, recorded {outcome['code']}"
    for n, (got, want) in enumerate(zip(events, outcome["events"])):
        assert got == want, f"{name}: event {n + 1} differs:\n  got      {got}\n  recorded {want}"
    assert len(events) == len(outcome["events"]), \
        f"{name}: {len(events)} events, recorded {len(outcome['events'])}"
    spread = (elapsed - outcome["elapsed"]) / outcome["elapsed"] * 100
    print(f"{name}: exit {code}, {len(events)} events as recorded; "
          f"{elapsed:.3f} s against {outcome['elapsed']:.3f} s recorded ({spread:+.1f} %)")


def diverge(pellorin, sim):
    """A data block that differs in one byte from the recorded one, as a program that sends
    other data or blocks of another size would: the simulator names the first byte that differs
    and goes on as a normal reader, so the run ends as that reader lets it (here: complete)."""
    with open(f"{HERE}/vanish-block-11.jsonl", encoding="utf-8") as f:
        lines = f.readlines()
    at = next(n for n, line in enumerate(lines) if '"bytes":"ee ee ee ee 32 ' in line)
    entry = json.loads(lines[at])
    hex_bytes = entry["bytes"].split(" ")
    expected = " ".join(hex_bytes)
    hex_bytes[9] = "%02x" % (int(hex_bytes[9], 16) ^ 0xFF)
    entry["bytes"] = " ".join(hex_bytes)
    lines[at] = json.dumps(entry, separators=(",", ":")) + "\n"
    with tempfile.TemporaryDirectory() as scratch:
        edited = f"{scratch}/edited.jsonl"
        with open(edited, "w", encoding="utf-8") as f:
            f.writelines(lines)
        code, events, _, sim_err = replay_run(pellorin, sim, "vanish-block-11", edited)
    diverged = [line for line in sim_err.splitlines() if "replay diverged" in line]
    assert len(diverged) == 1, f"divergence: {len(diverged)} lines\n{sim_err}"
    line = diverged[0]
    sends = sum('"event":"send"' in l for l in lines[:at + 1])
    want = (f"replay diverged at line {at + 1} (send {sends}), byte 10: expected "
            f"{entry['bytes']}, received {expected}")
    assert line.startswith("pellorin-sim: " + want), f"divergence:\n  got  {line}\n  want {want}"
    assert code == 0 and events[-1]["event"] == "done" and events[-1]["ok"], (code, events[-1])
    print(f"divergence reported: {line[:160]}...; the run went on to exit {code}")


def main():
    command, pellorin, sim = sys.argv[1:4]
    if command == "record":
        record(pellorin, sim, sys.argv[4:])
    elif command == "replay":
        replay(pellorin, sim, sys.argv[4])
    elif command == "diverge":
        diverge(pellorin, sim)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
