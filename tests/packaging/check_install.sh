#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the three built packages into a throw-away root (dpkg --root; their maintainer
# scripts run without a chroot), runs the package's own tests (debian/tests) against the
# programs installed there, then purges the packages and checks that they left no file.
# Usage: check_install.sh DEB_DIR WORK_DIR SOURCE_DIR
set -u

deb_dir=$1
work=$2
src=$3
# shellcheck source=/dev/null
. "$(dirname "$0")/skip_without_debs.sh"

root="$work/root"
rm -rf "$work"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status"
# The root has no system of its own: its Depends are the host's libraries.
dpkg_root() {
    dpkg --root="$root" --force-script-chrootless --force-depends --force-not-root \
        --force-unsafe-io --log="$work/dpkg.log" "$@"
}
debs=()
for package in pellorin pellorin-wizard pellorin-sim; do
    debs+=("$deb_dir/${package}_"*.deb)
done
dpkg_root --install "${debs[@]}" || { echo "FAIL: dpkg --install"; exit 1; }
for package in pellorin pellorin-wizard pellorin-sim; do
    dpkg_root --status "$package" | grep -qx 'Status: install ok installed' ||
        { echo "FAIL: $package is not installed"; exit 1; }
done

# The tests named in debian/tests/control, with the installed programs first on PATH.
failures=0
tests=$(sed -n 's/^Tests: *//p' "$src/debian/tests/control")
for test in $tests; do
    if PATH="$root/usr/bin:$PATH" AUTOPKGTEST_TMP="$work" "$src/debian/tests/$test"; then
        echo "debian/tests/$test passed"
    else
        echo "FAIL: debian/tests/$test"
        failures=$((failures + 1))
    fi
done

dpkg_root --purge pellorin-wizard pellorin-sim pellorin || { echo "FAIL: dpkg --purge"; exit 1; }
left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print)
[ -z "$left" ] || { echo "FAIL: files left after the purge:"; echo "$left"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "the packages install, pass their tests and purge cleanly"
