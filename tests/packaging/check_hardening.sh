#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that each program and module is built hardened: full RELRO (GNU_RELRO and BIND_NOW),
# position-independent, stack-protected and with fortified calls (__*_chk). With --debs it
# checks the programs and the module of the built packages, also with devscripts'
# hardening-check, and skips (77) when there are no packages or no hardening-check.
# Usage: check_hardening.sh FILE...
#        check_hardening.sh --debs DEB_DIR WORK_DIR LAYOUT
set -u

use_hardening_check=0
if [ "${1:-}" = --debs ]; then
    deb_dir=$2
    work=$3
    # shellcheck source=/dev/null
    . "$(dirname "$0")/skip_without_debs.sh"
    # shellcheck source=/dev/null
    . "$4"
    command -v hardening-check >/dev/null ||
        { echo "SKIP: hardening-check is missing (Debian package devscripts)"; exit 77; }
    use_hardening_check=1
    rm -rf "$work"
    for package in pellorin pellorin-wizard pellorin-sim; do
        dpkg-deb -x "$deb_dir/${package}_"*.deb "$work" || { echo "FAIL: dpkg-deb -x $package"; exit 1; }
    done
    set -- "$work/usr/bin/pellorin" "$work/usr/bin/pellorin-sim" \
        "$work/usr/$PELLORIN_WIZARD_MODULE_DIR/libpellorin-wizard.so"
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
for file in "$@"; do
    [ -f "$file" ] || { fail "no $file"; continue; }
    name=$(basename "$file")
    readelf -lW "$file" | grep -q GNU_RELRO || fail "$name: no GNU_RELRO segment"
    readelf -dW "$file" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "$name: no BIND_NOW"
    readelf -hW "$file" | grep -q 'Type:.*DYN' || fail "$name: not position-independent"
    symbols=$(readelf -sW --dyn-syms "$file")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$name: not stack-protected"
    grep -Eq '__[a-z0-9_]+_chk(@|$| )' <<<"$(grep -v __stack_chk <<<"$symbols")" ||
        fail "$name: no fortified call (__*_chk)"
    if [ $use_hardening_check -eq 1 ]; then
        # Debian 12's C start files (Scrt1.o, crti.o, crtn.o) carry no IBT/SHSTK property, so
        # the linker leaves the control-flow mark off every program linked there, whatever its
        # own objects (built with -fcf-protection) carry; hardening-check cannot see it.
        hardening-check --nocfprotection "$file" || fail "$name: hardening-check"
    fi
done
[ "$failures" -eq 0 ] || { echo "$failures problem(s)"; exit 1; }
echo "hardened: $*"
