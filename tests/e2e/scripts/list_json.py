#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""pellorin --list --identify --json against pellorin-sim: one reader object per named reader,
valid against the published schema, with the identity of the one that answers and the status
of a silent one; then --list --wait for a named reader that appears only after the list began."""
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

PELLORIN, SIM, SCHEMA = sys.argv[1:4]
VALIDATOR = jsonschema.Draft202012Validator(json.load(open(SCHEMA, encoding="utf-8")))


def start_sim(link, *args):
    sim = subprocess.Popen([SIM, "--quiet", "--link", link, *args], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    sim.stdout.readline()  # the port: the simulated reader is serving
    return sim


def readers_of(out):
    objects = [json.loads(line) for line in out.splitlines()]
    for obj in objects:
        errors = sorted(VALIDATOR.iter_errors(obj), key=str)
        assert not errors, f"{obj}\n{errors[0]}"
    return objects


def main(root):
    os.makedirs(f"{root}/config", exist_ok=True)
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(XDG_CONFIG_HOME=f"{root}/config", XDG_CACHE_HOME=f"{root}/cache", LANG="C.UTF-8")
    silent, answering, late = (f"{root}/reader{n}" for n in range(3))
    sims = [start_sim(silent, "--no-probe", "--refuse", "PIWJ"), start_sim(answering)]
    try:
        proc = subprocess.run([PELLORIN, "--list", "--identify", "--json", "-c", "vcom",
                               "--device", silent, "--device", answering],
                              env=env, capture_output=True, text=True, timeout=120)
        objects = readers_of(proc.stdout)
        assert [(o["event"], o["device"], o["mode"]) for o in objects] == \
            [("reader", silent, "vcom"), ("reader", answering, "vcom")], objects
        first, second = objects
        assert not first["identified"] and first["code"] == 4 and first["message"], first
        assert "reader_id" not in first, first
        assert second["identified"] and second["code"] == 0 and second["message"] == "", second
        assert (second["reader_id"], second["app_version"], second["reader_mode"]) == \
            (1234567890, 310, "application"), second
        assert proc.returncode == 4, f"exit {proc.returncode}\n{proc.stderr}"
        print(f"--list --identify --json: {len(objects)} reader objects valid, exit 4")

        # The named reader comes once the list is waiting for it.
        proc = subprocess.Popen([PELLORIN, "--list", "--json", "--wait=60", "-c", "vcom",
                                 "--device", late], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        line = proc.stderr.readline()
        assert line.startswith("Waiting up to 60 s"), line
        sims.append(start_sim(late))
        out, err = proc.communicate(timeout=120)
        objects = readers_of(out)
        assert [o["device"] for o in objects] == [late], objects
        assert proc.returncode == 0, f"exit {proc.returncode}\n{err}"
        print("--list --wait: the reader that came is listed, exit 0")
    finally:
        for sim in sims:
            sim.terminate()
            sim.wait()


if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as work:
        main(work)
