#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# ansible-test's sanity checks of the vantrel.pellorin collection, on a copy laid out as
# ansible-test wants it. The checks that first install pinned tools from PyPI into a virtual
# environment of their own are skipped, each named with the reason, when that install cannot
# work here (no network); ansible-doc of the installed Ansible then reads the documentation of
# every plugin instead, and the module's documented options are held against its argument spec.
# Usage: check_ansible_sanity.sh SOURCE_DIR
set -euo pipefail
for tool in ansible-test ansible-doc; do
    command -v "$tool" >/dev/null ||
        { echo "FAIL: $tool is missing (scripts/setup.sh installs ansible-core)"; exit 1; }
done
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
collection="$work/ansible_collections/vantrel/pellorin"
mkdir -p "$work/ansible_collections/vantrel"
cp -r "$source/examples/ansible/collections/ansible_collections/vantrel/pellorin" "$collection"
find "$collection" -name __pycache__ -prune -exec rm -rf {} +
# ansible-test keeps its virtual environments under the home folder.
export HOME="$work/home" ANSIBLE_HOME="$work/home/.ansible" ANSIBLE_NOCOLOR=1
python=$(head -n1 "$(command -v ansible-test)" | sed 's/^#! *//; s/ .*//')
version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
cd "$collection"

skipped=()
for test in $(ansible-test sanity --list-tests 2>/dev/null); do
    if ! ansible-test sanity --local --python "$version" --prime-venvs --test "$test" \
        >"$work/prime.log" 2>&1; then
        if grep -Eq "does not have pip available|Download failed|Could not find a version" \
            "$work/prime.log"; then
            skipped+=("$test")
        else
            cat "$work/prime.log"
            exit 1
        fi
    fi
done
if [ ${#skipped[@]} -gt 0 ]; then
    echo "SKIPPED ${skipped[*]}: ansible-test installs their requirements from PyPI, which" \
        "cannot be reached from here"
fi
options=()
for test in "${skipped[@]}"; do options+=(--skip-test "$test"); done
ansible-test sanity --local --python "$version" --color no "${options[@]}"

export ANSIBLE_COLLECTIONS_PATH="$work"
ansible-doc -t module vantrel.pellorin.pellorin_download >/dev/null
ansible-doc -t filter vantrel.pellorin.pellorin_report >/dev/null
# The module's documented options against its argument spec: names, types, defaults, choices.
"$python" - plugins/modules/pellorin_download.py <<'PY'
import ast, sys, yaml
tree = ast.parse(open(sys.argv[1], encoding="utf-8").read())
doc = next(yaml.safe_load(n.value.value) for n in tree.body if isinstance(n, ast.Assign)
           and getattr(n.targets[0], "id", "") == "DOCUMENTATION")["options"]
spec = next(n.value for n in ast.walk(tree) if isinstance(n, ast.keyword)
            and n.arg == "argument_spec")
spec = {k.arg: {a.arg: ast.literal_eval(a.value) for a in k.value.keywords}
        for k in spec.keywords}
problems = [f"{name}: documented only" for name in doc if name not in spec]
for name, entry in spec.items():
    documented = doc.get(name, {})
    for field in ("type", "default", "choices", "required", "elements"):
        if documented.get(field) != entry.get(field) and not (
                field == "required" and not documented.get(field) and not entry.get(field)):
            problems.append(f"{name}: {field} is {entry.get(field)!r}, documented "
                            f"{documented.get(field)!r}")
for problem in problems:
    print(f"FAIL: {problem}")
sys.exit(1 if problems else 0)
PY
echo "sanity checks passed"
