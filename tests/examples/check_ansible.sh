#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs examples/ansible against localhost (local connection) with three simulated readers, one
# of which never answers and one of which refuses the file with a hostile reply text, and
# checks the merged report: one row per reader, the reader's text written out.
# Usage: check_ansible.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
command -v ansible-playbook >/dev/null ||
    { echo "FAIL: ansible-playbook is missing (scripts/setup.sh installs ansible-core)"; exit 1; }
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

"$build/sim/pellorin-sim" --quiet --serial 1000000001 --link "$work/r1" >/dev/null &
pids+=($!)
"$build/sim/pellorin-sim" --quiet --no-probe --refuse PIWJ --link "$work/r2" >/dev/null &
pids+=($!)
"$build/sim/pellorin-sim" --quiet --serial 1000000003 --refuse 1 --refuse-with x \
    --refuse-text $'\e]0;owned\a\e[2J\rforged\n\tcol\xff' --link "$work/r3" >/dev/null &
pids+=($!)
for _ in $(seq 100); do
    [ -e "$work/r1" ] && [ -e "$work/r2" ] && [ -e "$work/r3" ] && break
    sleep 0.05
done

echo 'print("hello");' >"$work/hello.js"
printf '[readers]\nlocalhost ansible_connection=local\n' >"$work/inventory.ini"
cat >"$work/vars.json" <<JSON
{
  "pellorin_package": "$work/hello.js",
  "pellorin_mode": "vcom",
  "pellorin_reader_args": ["--device", "$work/r1", "--device", "$work/r2", "--device", "$work/r3"],
  "pellorin_program": "$build/src/pellorin",
  "pellorin_environment": {"XDG_CONFIG_HOME": "$work/config", "XDG_CACHE_HOME": "$work/cache",
                           "DISPLAY": "", "WAYLAND_DISPLAY": "", "LANGUAGE": "en"},
  "pellorin_report": "$work/report.tsv"
}
JSON

status=0
ANSIBLE_HOME="$work/ansible" ANSIBLE_LOCAL_TEMP="$work/ansible/tmp" \
    ANSIBLE_REMOTE_TEMP="$work/ansible/tmp" ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 \
    ansible-playbook -i "$work/inventory.ini" "$source/examples/ansible/site.yml" \
    -e "@$work/vars.json" >"$work/ansible.log" 2>&1 || status=$?

expected=$(printf '%s\n' \
    "host	device	port_path	reader_id	outcome	code	message" \
    "localhost	$work/r1	-	1000000001	ok	0	The file was successfully downloaded." \
    "localhost	$work/r2	-	0	failed	4	The reader is either not connected to the host computer or it is not correctly configured for the current communication mode." \
    "localhost	$work/r3	-	1000000003	failed	12	The following response type was unexpectedly received from the reader: x \\x1B]0;owned\\x07\\x1B[2J\\rforged\\n\\tcol\\xFF")
actual=$(cat "$work/report.tsv" 2>/dev/null || true)
if [ "$actual" != "$expected" ]; then
    echo "FAIL: merged report differs"
    echo "--- expected"; echo "$expected"
    echo "--- actual"; echo "$actual"
    echo "--- ansible"; cat "$work/ansible.log"
    exit 1
fi
if [ "$status" -eq 0 ]; then
    echo "FAIL: the play succeeded although a reader failed"
    exit 1
fi
echo "merged report as expected"
