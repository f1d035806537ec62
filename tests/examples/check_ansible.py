#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""examples/ansible against two local inventory hosts and one that cannot be reached: "alpha"
with two simulated readers, "beta" with one reader that never answers, "down" on a closed
SSH port. The play runs in check mode, in run mode and as a staged roll-out that stops at its
first failed stage; each time the merged report must name every host (the unreachable one as
unreachable) and every reader, `changed` must say whether a reader was written, and check
mode must send nothing but the opening to any reader. A missing pellorin program fails with
its own message. With skip_current a firmware file is written once: the second run and a plan
after it report no change, and the versions before and after show the update.
Usage: check_ansible.py BUILD_DIR SOURCE_DIR"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

BUILD, SOURCE = (os.path.abspath(p) for p in sys.argv[1:3])
PELLORIN = f"{BUILD}/src/pellorin"
SIM = f"{BUILD}/sim/pellorin-sim"
EXAMPLE = f"{SOURCE}/examples/ansible"
OK_TEXT = "The file was successfully downloaded."
SILENT_TEXT = ("The reader is either not connected to the host computer or it is not correctly "
               "configured for the current communication mode.")
# What opening a reader and asking who it is sends: the probe, the three parameters, 'I'.
OPENING = {"0x05", "P", "I"}

failures = []


def expect(condition, text):
    if not condition:
        failures.append(text)
        print(f"FAIL: {text}")


class Fleet:
    def __init__(self, work):
        self.work = work
        self.sims = {}
        for name, args in (("r1", ["--serial", "1000000001"]),
                           ("r2", ["--serial", "1000000002"]),
                           ("r3", ["--no-probe", "--refuse", "PIWJ"])):
            os.makedirs(f"{work}/record-{name}")
            # Appended to, so that the log still reads from its start after it is emptied.
            log = open(f"{work}/{name}.log", "a", encoding="utf-8")
            self.sims[name] = subprocess.Popen(
                [SIM, "--link", f"{work}/{name}", "--record", f"{work}/record-{name}", *args],
                stdout=subprocess.PIPE, stderr=log, text=True)
            self.sims[name].stdout.readline()
        self.env = dict(os.environ, ANSIBLE_HOME=f"{work}/ansible",
                        ANSIBLE_LOCAL_TEMP=f"{work}/ansible/tmp",
                        ANSIBLE_REMOTE_TEMP=f"{work}/ansible/tmp",
                        ANSIBLE_ASYNC_DIR=f"{work}/ansible/async", ANSIBLE_NOCOLOR="1",
                        ANSIBLE_RETRY_FILES_ENABLED="0", ANSIBLE_HOST_KEY_CHECKING="0",
                        ANSIBLE_COLLECTIONS_PATH=f"{EXAMPLE}/collections")
        # pellorin's own environment: private folders, English texts.
        self.run_env = {"XDG_CONFIG_HOME": f"{work}/config", "XDG_CACHE_HOME": f"{work}/cache",
                        "LANGUAGE": "en", "DISPLAY": "", "WAYLAND_DISPLAY": ""}
        with open(f"{work}/inventory.ini", "w", encoding="utf-8") as f:
            f.write("[readers]\n"
                    f"alpha ansible_connection=local pellorin_devices='[\"{work}/r1\", \"{work}/r2\"]'\n"
                    f"beta ansible_connection=local pellorin_devices='[\"{work}/r3\"]'\n"
                    "down ansible_host=127.0.0.1 ansible_port=1 ansible_user=nobody "
                    "ansible_ssh_common_args='-o ConnectTimeout=5 -o BatchMode=yes'\n"
                    "[all:vars]\nansible_python_interpreter=/usr/bin/python3\n")
        with open(f"{work}/hello.js", "w", encoding="utf-8") as f:
            f.write('print("hello");\n')

    def stop(self):
        for sim in self.sims.values():
            sim.terminate()
            sim.wait()

    def commands_received(self, name):
        """The first word of each command the reader has logged since the last call."""
        path = f"{self.work}/{name}.log"
        with open(path, encoding="utf-8", errors="replace") as f:
            words = [line.split()[0] for line in f if line.strip()]
        open(path, "w", encoding="utf-8").close()
        return words

    def module(self, *options, **arguments):
        """Runs the module once on alpha: its state word (CHANGED, SUCCESS, FAILED!) and result."""
        out = subprocess.run(
            ["ansible", "alpha", "-i", f"{self.work}/inventory.ini", "-o", *options, "-m",
             "vantrel.pellorin.pellorin_download", "-a", json.dumps(arguments)],
            env=dict(self.env, **self.run_env), capture_output=True, text=True).stdout
        head, _, body = out.partition("=>")
        try:
            return head.split("|")[-1].strip(), json.loads(body)
        except ValueError:
            return out, {}

    def play(self, case, *options, **variables):
        out = f"{self.work}/{case}"
        values = {"pellorin_package": f"{self.work}/hello.js", "pellorin_mode": "vcom",
                  "pellorin_program": PELLORIN, "pellorin_report": f"{out}/report.json",
                  "pellorin_fetch_dir": f"{out}/fetched", "pellorin_serial": 3,
                  "pellorin_max_fail_percentage": 100, "pellorin_poll_s": 1,
                  "pellorin_environment": self.run_env}
        values.update(variables)
        os.makedirs(out)
        with open(f"{out}/vars.json", "w", encoding="utf-8") as f:
            json.dump(values, f)
        with open(f"{out}/ansible.log", "w", encoding="utf-8") as log:
            status = subprocess.call(
                ["ansible-playbook", "-i", f"{self.work}/inventory.ini", f"{EXAMPLE}/site.yml",
                 "--skip-tags", "install", "-e", f"@{out}/vars.json", *options],
                env=self.env, stdout=log, stderr=subprocess.STDOUT)
        try:
            with open(f"{out}/report.json", encoding="utf-8") as f:
                report = json.load(f)
        except (OSError, ValueError) as e:
            report = {"hosts": []}
            expect(False, f"{case}: no report ({e})")
        if failures:
            with open(f"{out}/ansible.log", encoding="utf-8") as f:
                print(f.read())
        return status, {h["host"]: h for h in report["hosts"]}, report, out


def check_skip_current(fleet):
    """Firmware that the reader runs after the first run is skipped in the second."""
    work = fleet.work
    data = bytearray((i * 7 + 3) & 0xFF for i in range(4000))
    data[20:34] = b"24010000050016"
    with open(f"{work}/app.dl", "wb") as f:
        f.write(data)
    sim = subprocess.Popen([SIM, "--quiet", "--link", f"{work}/r4", "--serial", "1000000004",
                            "--app-version", "2400",
                            "--reboot-silence", "500", "--install-delay", "100",
                            "--after-reboot-identity", "2401010500071000000004A05C0016"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        sim.stdout.readline()
        versions = []
        for run, options, expected in (("first", [], "CHANGED"), ("second", [], "SUCCESS"),
                                       ("check", ["--check"], "SUCCESS")):
            state, result = fleet.module(*options, file=f"{work}/app.dl", mode="vcom",
                                         devices=[f"{work}/r4"], skip_current=True,
                                         fast_reconnect=True, executable=PELLORIN)
            readers = result.get("readers") or [{}]
            versions.append([(r.get("before") or {}).get("app_version") for r in readers]
                            + [(r.get("after") or {}).get("app_version") for r in readers])
            expect(state == expected, f"skip_current, {run} run: {state} {result}")
        expect(versions == [[2400, 2401], [2401, 2401], [2401, None]],
               f"skip_current: versions {versions}")
        expect(result.get("readers", [{}])[0].get("outcome") == "nothing to do",
               f"skip_current: the plan says {result}")
    finally:
        sim.terminate()
        sim.wait()


def check_common(case, status, hosts, report, alpha_outcome):
    expect(status != 0, f"{case}: the play succeeded although beta failed and down is unreachable")
    expect(list(hosts) == ["alpha", "beta", "down"], f"{case}: hosts {list(hosts)}")
    expect(len(report.get("package_sha256") or "") == 64, f"{case}: no package SHA-256")
    expect(report.get("date", "").endswith("Z"), f"{case}: no date")
    alpha, beta, down = (hosts.get(h, {}) for h in ("alpha", "beta", "down"))
    expect(alpha.get("status") == "changed" and alpha.get("changed") is True,
           f"{case}: alpha is {alpha.get('status')}, changed {alpha.get('changed')}")
    expect(alpha.get("package_sha256") == report.get("package_sha256"),
           f"{case}: alpha ran another package")
    readers = alpha.get("readers", [])
    expect([(r["reader_id"], r["outcome"], r["code"]) for r in readers]
           == [(1000000001, alpha_outcome, 0), (1000000002, alpha_outcome, 0)],
           f"{case}: alpha's readers {readers}")
    expect(all(r["before"] and r["before"]["app_version"] == 310 for r in readers),
           f"{case}: alpha's readers lack their versions")
    expect(beta.get("status") == "failed" and beta.get("changed") is False,
           f"{case}: beta is {beta.get('status')}, changed {beta.get('changed')}")
    expect("1 of 1 readers failed" in beta.get("msg", "") and SILENT_TEXT in beta.get("msg", ""),
           f"{case}: beta's msg is {beta.get('msg')!r}")
    expect([(r["outcome"], r["code"], r["reader_id"]) for r in beta.get("readers", [])]
           == [("failed", 4, 0)], f"{case}: beta's readers {beta.get('readers')}")
    expect(down.get("status") == "unreachable" and down.get("readers") == [],
           f"{case}: down is {down}")


def main():
    for tool in ("ansible-playbook", "ansible"):
        if not shutil.which(tool):
            print(f"FAIL: {tool} is missing (scripts/setup.sh installs ansible-core)")
            return 1
    work = tempfile.mkdtemp()
    fleet = Fleet(work)
    try:
        status, hosts, report, out = fleet.play("check", "--check")
        check_common("check", status, hosts, report, "would write")
        for name in ("r1", "r2", "r3"):
            sent = set(fleet.commands_received(name))
            expect(sent and sent <= OPENING, f"check: {name} received {sorted(sent)}")
            expect(not os.listdir(f"{work}/record-{name}"), f"check: {name} stored a file")
        with open(f"{out}/fetched/alpha/events.jsonl", encoding="utf-8") as f:
            plans = [json.loads(line) for line in f]
        expect([p["event"] for p in plans] == ["plan", "plan"], f"check: fetched {plans}")

        status, hosts, report, out = fleet.play("run")
        check_common("run", status, hosts, report, "written")
        readers = hosts["alpha"]["readers"]
        expect([r["message"] for r in readers] == [OK_TEXT, OK_TEXT], f"run: {readers}")
        expect(all(r["after"] and r["after"]["reader_id"] == r["reader_id"] for r in readers),
               f"run: no identity after the run in {readers}")
        for name in ("r1", "r2"):
            expect(os.listdir(f"{work}/record-{name}") == ["hello.js"], f"run: {name} got no file")
        with open(f"{out}/fetched/alpha/events.jsonl", encoding="utf-8") as f:
            done = [e for e in map(json.loads, f) if e["event"] == "done"]
        expect([e["code"] for e in done] == [0, 0], f"run: fetched done objects {done}")
        expect(os.path.getsize(f"{out}/fetched/alpha/pellorin.log") > 0, "run: no log fetched")
        fleet.commands_received("r3")

        # One host a stage: beta's failed stage ends the roll-out; down is never tried.
        status, hosts, report, out = fleet.play("staged", pellorin_serial=1,
                                                pellorin_max_fail_percentage=0)
        expect(status != 0, "staged: the play succeeded")
        expect([(h, hosts.get(h, {}).get("status")) for h in ("alpha", "beta", "down")]
               == [("alpha", "changed"), ("beta", "failed"), ("down", "not run")],
               f"staged: {hosts}")

        state, result = fleet.module(file=f"{work}/hello.js", executable=f"{work}/no/pellorin")
        expect(state == "FAILED!" and "pellorin is not installed on this host" in result["msg"],
               f"missing program: {state} {result}")

        if "--skip-current" in subprocess.run([PELLORIN, "--help"], capture_output=True,
                                              text=True).stdout:
            check_skip_current(fleet)
        else:
            print("SKIPPED a second run with skip_current: this pellorin has no --skip-current")
    finally:
        fleet.stop()
        if not failures:
            shutil.rmtree(work)
    if failures:
        print(f"{len(failures)} checks failed; the files are in {work}")
        return 1
    print("check mode, run mode, staged roll-out, a missing program and skip_current as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
