#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A firmware package run twice with --skip-current against pellorin-sim. The first run sends
both firmware files and reports the reader's versions before and after (the simulated reader
takes on the versions it installed); the second sends nothing (the simulator's record folder
stays empty), ends with 0 and reports nothing to do. Every object passes the schema, and the
terminal run says the same in words."""
import json
import os
import subprocess
import tempfile
import zipfile

from json_events import PELLORIN, SIM, VALIDATOR, Sandbox, firmware


def run(box, package, *options):
    return subprocess.run([PELLORIN, "--skip-current", "--fast-reconnect", *options,
                           "-f", package, "-c", "vcom", "-p", "3"],
                          env=box.env, capture_output=True, text=True, timeout=240)


def events_of(proc, name):
    events = [json.loads(line) for line in proc.stdout.splitlines()]
    for obj in events:
        errors = sorted(VALIDATOR.iter_errors(obj), key=str)
        assert not errors, f"{name}: {obj}\n{errors[0]}"
    # The done comes last, or just before the summary of a reader named with --device.
    done = [e for e in events if e["event"] == "done"]
    assert len(done) == 1 and done[0] in events[-2:], f"{name}: no done at the end"
    assert proc.returncode == done[0]["code"] == 0, f"{name}: {proc.returncode}\n{proc.stderr}"
    return events


def short(app, boot):
    return {"reader_id": 1234567890, "app_version": app, "boot_version": boot}


def main():
    with tempfile.TemporaryDirectory() as root:
        box = Sandbox(root)
        record = f"{root}/record"
        os.makedirs(record)
        link = f"{root}/reader"
        box.map_port(link)
        package = f"{root}/update.zip"
        with zipfile.ZipFile(package, "w") as z:
            z.writestr("app.dl", firmware("24000000050016", 3000))
            z.writestr("boot.bdl", firmware("01200000050016", 3000))

        # The link goes away while the reader reboots, so each reboot wait ends with its return.
        sim = subprocess.Popen([SIM, "--quiet", "--link", link, "--record", record,
                                "--install-delay", "300", "--reboot-silence", "1000"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            sim.stdout.readline()
            first = events_of(run(box, package, "--json"), "first run")
            identities = [e for e in first if e["event"] == "identity"]
            assert [(e["app_version"], e["boot_version"]) for e in identities] == \
                [(310, 105), (2400, 105), (2400, 120)], identities
            done = first[-1]
            assert done["identity_first"] == short(310, 105), done
            assert done["identity_last"] == short(2400, 120), done
            assert done["firmware"] == [
                {"name": "app.dl", "kind": "firmware", "version": 2400, "skipped": False},
                {"name": "boot.bdl", "kind": "bootloader", "version": 120, "skipped": False}], done
            assert done["files_sent"] == 2 and not done["nothing_to_do"], done
            assert sorted(os.listdir(record)) == ["end-3.bin", "end-6.bin"], os.listdir(record)
            print("first run: both firmware files sent, versions 310/105 -> 2400/120")

            for name in os.listdir(record):
                os.remove(f"{record}/{name}")
            second = events_of(run(box, package, "--json", "--device", link), "second run")
            assert os.listdir(record) == [], f"second run sent {os.listdir(record)}"
            files = [e for e in second if e["event"] == "file"]
            assert [(e["name"], e["plan"], e["version"]) for e in files] == \
                [("app.dl", ["skipped"], 2400), ("boot.bdl", ["skipped"], 120)], files
            assert [e["event"] for e in second].count("identity") == 1
            for obj in (second[-2], second[-1]):  # the done, then the reader's summary
                assert obj["identity_first"] == obj["identity_last"] == short(2400, 120), obj
                assert obj["nothing_to_do"] and obj["files_sent"] == 0, obj
                assert all(f["skipped"] for f in obj["firmware"]), obj
            assert second[-1]["event"] == "summary" and "Nothing to do" in second[-1]["message"]
            print("second run: nothing sent, nothing to do")

            words = run(box, package)
            assert words.returncode == 0, words.stderr
            for text in ("Already installed: app.dl (2400)", "Already installed: boot.bdl (120)",
                         "Nothing to do", "version 2400 \u2192 2400"):
                assert text in words.stdout, f"terminal run without {text!r}:\n{words.stdout}"
            assert os.listdir(record) == [], "the terminal run sent a file"
            print("terminal run: says so in words")
        finally:
            sim.terminate()
            sim.wait()


main()
