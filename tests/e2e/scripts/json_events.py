#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Real runs of pellorin --json against pellorin-sim: every line of stdout must be one object
that the published schema accepts, the first a start and the last a done whose code is the
exit code. Cases: success, refused firmware, a silent reader, a reader unplugged mid-transfer
(its detail says why and where), a run cancelled by SIGINT, a reader that comes back from its
reboot as another reader. A plan (--plan) is one object of its own. Three readers named with
--device, one silent: each reader's objects name its device, and one summary per reader in the
order given comes last; SIGINT cancels all of them. Readers that cannot be chosen still end
with a done (and a summary) for each one named."""
import json
import os
import pty
import re
import signal
import subprocess
import sys
import tempfile
import time

import jsonschema

PELLORIN, SIM, SCHEMA = sys.argv[1:4]
VALIDATOR = jsonschema.Draft202012Validator(json.load(open(SCHEMA, encoding="utf-8")))


def firmware(header, size=4000):
    data = bytearray((i * 7 + 3) & 0xFF for i in range(size))
    data[20:34] = header.encode()
    return bytes(data)


class Sandbox:
    def __init__(self, root):
        self.root = root
        os.makedirs(f"{root}/config/Vantrel", exist_ok=True)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        self.env.update(XDG_CONFIG_HOME=f"{root}/config", XDG_CACHE_HOME=f"{root}/cache",
                        LANGUAGE="en", LANG="C.UTF-8")

    def map_port(self, device):
        with open(f"{self.root}/config/Vantrel/pellorin.conf", "w", encoding="utf-8") as f:
            f.write(f"[Ports]\nCOM3={device}\n")

    def file(self, name, data):
        path = f"{self.root}/{name}"
        with open(path, "wb") as f:
            f.write(data)
        return path

    def start(self, path, *options):
        return subprocess.Popen([PELLORIN, "--json", *options, "-f", path, "-c", "vcom", "-p", "3"],
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)


def start_sim(box, *args):
    sim = subprocess.Popen([SIM, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True)
    box.map_port(sim.stdout.readline().strip())
    return sim


def check(name, proc, expected_code, out_lines=None):
    out, err = proc.communicate(timeout=120)
    lines = (out_lines or []) + out.splitlines()
    events = []
    for line in lines:
        obj = json.loads(line)  # anything but JSON on stdout fails here
        errors = sorted(VALIDATOR.iter_errors(obj), key=str)
        assert not errors, f"{name}: {line}\n{errors[0]}"
        events.append(obj)
    assert events and events[0]["event"] == "start", f"{name}: no start first"
    assert events[-1]["event"] == "done", f"{name}: no done last"
    assert events[-1]["code"] == expected_code == proc.returncode, \
        f"{name}: code {events[-1]['code']}, exit {proc.returncode}, expected {expected_code}\n{err}"
    assert sum(e["event"] == "done" for e in events) == 1
    print(f"{name}: {len(events)} events valid, exit {proc.returncode}")
    return events, err


def check_plan(box):
    path = box.file("old.dl", firmware("20150000050016"))
    proc = subprocess.run([PELLORIN, "--json", "--plan", "--identity",
                           "0310010500071234567890A05C0016", "-f", path, "-c", "usb"],
                          env=box.env, capture_output=True, text=True, timeout=60)
    lines = proc.stdout.splitlines()
    assert len(lines) == 1, f"plan: {len(lines)} lines on stdout"
    obj = json.loads(lines[0])
    errors = sorted(VALIDATOR.iter_errors(obj), key=str)
    assert not errors, f"plan: {lines[0]}\n{errors[0]}"
    assert obj["event"] == "plan" and obj["code"] == 105 == proc.returncode, proc.returncode
    assert obj["files"][0]["code"] == 105 and not obj["files"][0]["sent"]
    print(f"plan: one object valid, exit {proc.returncode}")


def main():
    with tempfile.TemporaryDirectory() as root:
        box = Sandbox(root)
        check_plan(box)
        sim = start_sim(box)
        try:
            events, _ = check("success", box.start(box.file("logo.img", bytes(30000))), 0)
            kinds = [e["event"] for e in events]
            for kind in ("identity", "file", "phase", "progress", "file-done"):
                assert kind in kinds, f"success: no {kind} event"
            assert events[-1]["ok"] and events[-1]["message"] == ""
            progress = [e for e in events if e["event"] == "progress"]
            assert max(e["bytes_sent"] for e in progress) == 30000

            events, err = check("refused firmware",
                                box.start(box.file("app.dl", firmware("20150000050016"))), 105)
            assert "file" not in [e["event"] for e in events]
            assert "less than the minimum" in events[-1]["message"] and "less than" in err
        finally:
            sim.terminate()
            sim.wait()

        # A terminal with nobody behind it.
        master, slave = pty.openpty()
        box.map_port(os.ttyname(slave))
        events, _ = check("silent reader", box.start(box.file("logo.img", bytes(10))), 4)
        assert events[-1]["detail"] is None, events[-1]
        os.close(master)
        os.close(slave)

        sim = start_sim(box, "--unplug-after-blocks", "3")
        try:
            events, _ = check("unplugged", box.start(box.file("big.img", bytes(240 * 50))), 4)
            detail = events[-1]["detail"] or ""
            assert re.fullmatch(r"the reader went away( at block \d+ of 50)?: "
                                r"(Input/output error|the line hung up)", detail), detail
        finally:
            sim.terminate()
            sim.wait()

        # Cancel while the reader installs firmware that it never confirms.
        sim = start_sim(box, "--install-delay", "never")
        try:
            proc = box.start(box.file("app.dl", firmware("24000000050016")))
            seen = []
            while True:
                line = proc.stdout.readline()
                assert line, "cancel: the run ended before the install wait"
                seen.append(line)
                if '"phase":"installing"' in line:
                    break
            proc.send_signal(signal.SIGINT)
            events, err = check("cancel", proc, 11, [l.rstrip("\n") for l in seen])
            assert "cancelled" in events[-1]["message"]
            assert events[-1]["hint"] and "still" in events[-1]["hint"], events[-1]
        finally:
            sim.terminate()
            sim.wait()

        # The reader comes back from its reboot as another reader (behind a link that goes
        # away while it reboots, so the reboot wait ends with its return).
        link = f"{root}/reader"
        sim = subprocess.Popen([SIM, "--quiet", "--link", link, "--reboot-silence", "1000",
                                "--after-reboot-identity", "0310010500070000000042A05C0016"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            sim.stdout.readline()
            box.map_port(link)
            events, err = check("another reader after the reboot",
                                box.start(box.file("app.dl", firmware("24000000050016")),
                                          "--fast-reconnect"), 4)
            detail = events[-1]["detail"]
            assert detail and "0000000042" in detail and "1234567890" in detail, events[-1]
            assert detail in err, err
        finally:
            sim.terminate()
            sim.wait()


def refused_choices(root):
    """Reader choices refused before anything starts: one done per reader named (its own
    reason, or the run's), then a summary each; --all with none there, one done alone."""
    box = Sandbox(root)
    path = box.file("logo.img", bytes(100))
    master, slave = pty.openpty()
    there = os.ttyname(slave)
    cases = [
        (["-c", "usb", "--device", "/dev/hidraw77", "--device", "9-9.9"], 2,
         {"/dev/hidraw77": "attached under that node", "9-9.9": "attached at that USB port path"}),
        (["-c", "vcom", "--device", there, "--device", there], 3,
         {there: "named twice"}),
        (["-c", "vcom", "--all"], 3, {None: "--all: no reader"}),
    ]
    try:
        for args, code, details in cases:
            proc = subprocess.run([PELLORIN, "--json", *args, "-f", path], env=box.env,
                                  capture_output=True, text=True, timeout=60)
            events = [json.loads(line) for line in proc.stdout.splitlines()]
            for obj in events:
                errors = sorted(VALIDATOR.iter_errors(obj), key=str)
                assert not errors, f"refused {args}: {obj}\n{errors[0]}"
            named = [args[i + 1] for i, a in enumerate(args) if a == "--device"]
            dones = [e for e in events if e["event"] == "done"]
            assert [e["device"] for e in dones] == (named or [None]), events
            for done in dones:
                assert done["code"] == code and not done["ok"], done
                assert details[done["device"]] in done["detail"], done
                assert not done["detail"].startswith("pellorin: "), done
            summaries = [e for e in events if e["event"] == "summary"]
            assert [e["device"] for e in summaries] == named, events
            # Nothing started: the dones, then the summaries, and nothing else.
            kinds = [e["event"] for e in events]
            assert kinds == ["done"] * len(dones) + ["summary"] * len(summaries), kinds
            assert proc.returncode == code, f"refused {args}: exit {proc.returncode}"
            assert "pellorin: " in proc.stderr, proc.stderr
            print(f"refused {' '.join(args[:3])}: {len(events)} events valid, exit {code}")
    finally:
        os.close(master)
        os.close(slave)


def several_readers(root):
    """Three readers named with --device (the second never answers), then a cancelled run."""
    box = Sandbox(root)
    sims, links = [], []
    for n, args in enumerate([[], ["--no-probe", "--refuse", "PIWJ"], []]):
        link = f"{root}/reader{n}"
        sims.append(subprocess.Popen([SIM, "--quiet", "--link", link, *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True))
        sims[-1].stdout.readline()
        links.append(link)
    devices = [a for link in links for a in ("--device", link)]
    try:
        path = box.file("logo.img", bytes(20000))
        proc = subprocess.Popen([PELLORIN, "--json", *devices, "-f", path, "-c", "vcom"],
                                env=box.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
        out, err = proc.communicate(timeout=120)
        events = [json.loads(line) for line in out.splitlines()]
        for obj in events:
            errors = sorted(VALIDATOR.iter_errors(obj), key=str)
            assert not errors, f"several readers: {obj}\n{errors[0]}"
            assert obj["device"] in links, obj
        summaries = [e for e in events if e["event"] == "summary"]
        assert [e["device"] for e in summaries] == links, summaries
        assert [e["code"] for e in summaries] == [0, 4, 0], summaries
        assert summaries[0]["reader_id"] == 1234567890 and summaries[1]["reader_id"] == 0
        assert events[-len(links):] == summaries, "the summaries come last"
        for link, code in zip(links, (0, 4, 0)):
            mine = [e for e in events if e["device"] == link and e["event"] != "summary"]
            assert mine[0]["event"] == "start" and mine[-1]["event"] == "done", link
            assert mine[-1]["code"] == code, mine[-1]
        assert proc.returncode == 4, f"exit {proc.returncode}\n{err}"
        print(f"several readers: {len(events)} events valid, exit {proc.returncode}")

        # Cancel while the two answering readers install firmware they never confirm.
        for sim in sims:
            sim.terminate()
            sim.wait()
        sims = []
        for link in links[:2]:
            sims.append(subprocess.Popen([SIM, "--quiet", "--link", link, "--install-delay",
                                          "never"], stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, text=True))
            sims[-1].stdout.readline()
        path = box.file("app.dl", firmware("24000000050016"))
        proc = subprocess.Popen([PELLORIN, "--json", *devices[:4], "-f", path, "-c", "vcom"],
                                env=box.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
        installing = set()
        while len(installing) < 2:
            line = proc.stdout.readline()
            assert line, "cancel all: the run ended before the install wait"
            obj = json.loads(line)
            if obj.get("phase") == "installing":
                installing.add(obj["device"])
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=120)
        summaries = [json.loads(l) for l in out.splitlines() if '"summary"' in l]
        assert [e["code"] for e in summaries] == [11, 11], summaries
        assert proc.returncode == 11, f"exit {proc.returncode}\n{err}"
        print("several readers: SIGINT cancelled both")
    finally:
        for sim in sims:
            sim.terminate()
            sim.wait()


if __name__ == "__main__":
    main()
    with tempfile.TemporaryDirectory() as refused_root:
        refused_choices(refused_root)
    with tempfile.TemporaryDirectory() as several_root:
        several_readers(several_root)
