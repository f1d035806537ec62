#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the Debian package: its control fields, its Depends against the libraries that its
# programs load, its maintainer scripts, and (through check_tree.sh) every installed file.
# Usage: check_deb.sh DEB_DIR WORK_DIR LAYOUT (see check_tree.sh)
set -u

deb_dir=$1
work=$2
layout=$3
here=$(dirname "$0")

debs=("$deb_dir"/pellorin_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no pellorin_*.deb in $deb_dir"; exit 1; }
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: more than one package in $deb_dir"; exit 1; }
deb=${debs[0]}

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/root" "$work/control"
dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: dpkg-deb -x $deb"; exit 1; }
dpkg-deb -e "$deb" "$work/control" || { echo "FAIL: dpkg-deb -e $deb"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pellorin ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "Architecture is '$(field Architecture)'"
field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' ||
    fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[ -n "$(field Description)" ] || fail "no Description"

# Every library that an installed program or the wizard module links directly must come from a
# package in Depends.
depends=" $(field Depends | sed 's/([^)]*)//g; s/[,|]/ /g') "
# shellcheck source=/dev/null
. "$layout"
for program in "$work"/root/usr/bin/* "$work/root/usr/$PELLORIN_WIZARD_MODULE_DIR"/*.so; do
    name=$(basename "$program")
    resolved=$(ldd "$program")
    for soname in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(awk -v so="$soname" '$1 == so && $2 == "=>" && $3 ~ /^\// { print $3 }' <<<"$resolved")
        [ -n "$path" ] || { fail "$name: $soname is not found"; continue; }
        owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n1 | cut -d: -f1)
        [ -n "$owner" ] || owner=$(dpkg -S "$path" 2>/dev/null | head -n1 | cut -d: -f1)
        [ -n "$owner" ] || { fail "$name: $soname ($path) belongs to no package"; continue; }
        [[ $depends == *" $owner "* ]] || fail "$name links $soname of $owner, which Depends lacks"
    done
done

# The maintainer scripts reload the udev rules after install and removal, and must not fail
# the package where udev is missing or refuses (a chroot, a container): they run here with a
# udevadm that always fails.
mkdir -p "$work/fakebin"
printf '#!/bin/sh\necho "$*" >> "%s"\nexit 1\n' "$work/udevadm.log" > "$work/fakebin/udevadm"
chmod +x "$work/fakebin/udevadm"
for run in "postinst configure" "postrm remove" "postrm purge"; do
    script=${run%% *}
    s="$work/control/$script"
    if [ ! -f "$s" ]; then
        fail "no $script in the package"
        continue
    fi
    [ -x "$s" ] || fail "$script is not executable"
    grep -q 'udevadm control --reload-rules' "$s" || fail "$script does not reload udev rules"
    sh -n "$s" || fail "$script is not valid sh"
    # shellcheck disable=SC2086
    PATH="$work/fakebin:$PATH" sh "$s" ${run#* } || fail "'$run' fails when udevadm fails"
done
if [ -d /run/udev ] && ! grep -q 'control --reload-rules' "$work/udevadm.log" 2>/dev/null; then
    fail "the maintainer scripts did not call udevadm although udev runs"
fi

# No file outside /usr: udev, the desktop and man all look there.
while read -r path; do
    case "$path" in
        ./ | ./usr/*) ;;
        *) fail "file outside /usr: $path" ;;
    esac
done < <(dpkg-deb -c "$deb" | awk '{ print $6 }')

"$here/check_tree.sh" "$work/root/usr" "$layout" || failures=$((failures + 1))

[ "$failures" -eq 0 ] || { echo "$failures problem(s) in $deb"; exit 1; }
echo "$deb is complete"
