#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the Debian packages (pellorin, pellorin-wizard, pellorin-sim): their control fields,
# their Depends against the libraries that their programs load, what each holds, the maintainer
# scripts, and (through check_tree.sh) every installed file of the three together.
# Usage: check_deb.sh DEB_DIR WORK_DIR LAYOUT (see check_tree.sh)
# Skips (77) when build_deb.sh skipped.
set -u

deb_dir=$1
work=$2
layout=$3
here=$(dirname "$0")

# shellcheck source=/dev/null
. "$here/skip_without_debs.sh"
# shellcheck source=/dev/null
. "$layout"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Three packages: the terminal run, the wizard and the simulated reader.
rm -rf "$work"
mkdir -p "$work/root" "$work/control"
declare -A deb_of
for package in pellorin pellorin-wizard pellorin-sim; do
    found=("$deb_dir"/"$package"_*.deb)
    [ -f "${found[0]}" ] || { echo "FAIL: no ${package}_*.deb in $deb_dir"; exit 1; }
    [ ${#found[@]} -eq 1 ] || { echo "FAIL: more than one $package package in $deb_dir"; exit 1; }
    deb_of[$package]=${found[0]}
    mkdir -p "$work/$package"
    dpkg-deb -x "${found[0]}" "$work/$package" || { echo "FAIL: dpkg-deb -x ${found[0]}"; exit 1; }
    dpkg-deb -x "${found[0]}" "$work/root"
done
deb=${deb_of[pellorin]}
dpkg-deb -e "$deb" "$work/control" || { echo "FAIL: dpkg-deb -e $deb"; exit 1; }
# udev reads /lib and /usr/lib alike (one folder on a merged /usr): the checks look in /usr/lib.
for tree in "$work/pellorin" "$work/root"; do
    if [ -d "$tree/lib/udev" ]; then
        mkdir -p "$tree/usr/lib"
        cp -a "$tree/lib/udev" "$tree/usr/lib/" && rm -rf "$tree/lib/udev"
    fi
done

field() { dpkg-deb -f "${deb_of[$1]}" "$2"; }
for package in pellorin pellorin-wizard pellorin-sim; do
    [ "$(field $package Package)" = $package ] || fail "Package is '$(field $package Package)'"
    section=utils
    [ $package = pellorin-sim ] && section=devel
    [ "$(field $package Section)" = $section ] ||
        fail "$package: Section is '$(field $package Section)'"
    [ "$(field $package Architecture)" = "$(dpkg --print-architecture)" ] ||
        fail "$package: Architecture is '$(field $package Architecture)'"
    field $package Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' ||
        fail "$package: Maintainer '$(field $package Maintainer)' is not 'Name <address>'"
    [ -n "$(field $package Description)" ] || fail "$package: no Description"
    [ "$(field $package Version)" = "$PELLORIN_VERSION" ] ||
        fail "$package: Version is '$(field $package Version)', the project's is $PELLORIN_VERSION"
    [ -f "$work/$package/usr/share/doc/$package/copyright" ] || fail "$package: no copyright"
done

# Every library that a package's program or module links directly must come from a package in
# that package's Depends.
check_links() {
    local package=$1 program=$2
    local depends name resolved soname path owner
    depends=" $(field "$package" Depends | sed 's/([^)]*)//g; s/[,|]/ /g') "
    name=$(basename "$program")
    resolved=$(ldd "$program")
    for soname in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(awk -v so="$soname" '$1 == so && $2 == "=>" && $3 ~ /^\// { print $3 }' <<<"$resolved")
        [ -n "$path" ] || { fail "$name: $soname is not found"; continue; }
        owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n1 | cut -d: -f1)
        [ -n "$owner" ] || owner=$(dpkg -S "$path" 2>/dev/null | head -n1 | cut -d: -f1)
        [ -n "$owner" ] || { fail "$name: $soname ($path) belongs to no package"; continue; }
        [[ $depends == *" $owner "* ]] || fail "$package: $name links $soname of $owner, which Depends lacks"
    done
}
check_links pellorin "$work/pellorin/usr/bin/pellorin"
check_links pellorin-sim "$work/pellorin-sim/usr/bin/pellorin-sim"
check_links pellorin-wizard "$work/pellorin-wizard/usr/$PELLORIN_WIZARD_MODULE_DIR/libpellorin-wizard.so"

# A headless host installs pellorin alone: no GUI stack in its Depends, and nothing of the
# wizard in it (libudev1 is no part of that stack: the terminal run finds readers through it,
# and hidapi's hidraw back-end needs it anyway). The wizard needs the very same pellorin.
depends_of() { field "$1" Depends | sed 's/([^)]*)//g; s/[,|]/ /g'; }
for gui in libqt6gui6 libqt6widgets6 libqt6svg6 libqt6dbus6; do
    [[ " $(depends_of pellorin) " == *" $gui "* ]] && fail "pellorin depends on $gui"
done
field pellorin-wizard Depends | grep -q "pellorin (= $(field pellorin Version))" ||
    fail "pellorin-wizard does not depend on pellorin (= $(field pellorin Version))"
field pellorin-wizard Recommends | grep -qw qt6-translations-l10n ||
    fail "pellorin-wizard does not recommend qt6-translations-l10n"
in_package() { [ -e "$work/$1/usr/$2" ] || fail "$2 is not in $1"; }
in_package pellorin bin/pellorin
in_package pellorin lib/udev/rules.d/70-pellorin.rules
in_package pellorin share/man/man1/pellorin.1.gz
in_package pellorin share/bash-completion/completions/pellorin
in_package pellorin share/zsh/vendor-completions/_pellorin
in_package pellorin "share/metainfo/$PELLORIN_APPSTREAM_ID.cli.metainfo.xml"
in_package pellorin share/doc/pellorin/README.md
in_package pellorin-wizard "$PELLORIN_WIZARD_MODULE_DIR/libpellorin-wizard.so"
in_package pellorin-wizard share/applications/pellorin.desktop
in_package pellorin-wizard "share/metainfo/$PELLORIN_APPSTREAM_ID.metainfo.xml"
in_package pellorin-wizard share/icons/hicolor/scalable/apps/pellorin.svg
in_package pellorin-wizard share/doc/pellorin-wizard/screenshots
in_package pellorin-sim bin/pellorin-sim
in_package pellorin-sim share/man/man1/pellorin-sim.1.gz
[ -z "$(find "$work/pellorin" -name '*.so' -o -name '*.desktop' -o -name '*.png')" ] ||
    fail "pellorin holds a part of the wizard"
# The headless package's README leads only to files of its own.
"$here/check_readme.sh" "$work/pellorin/usr/share/doc/pellorin" || failures=$((failures + 1))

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
# Installing into another root leaves the running udev alone.
rm -f "$work/udevadm.log"
DPKG_ROOT="$work/root" PATH="$work/fakebin:$PATH" sh "$work/control/postinst" configure ||
    fail "postinst fails for another root"
[ ! -e "$work/udevadm.log" ] || fail "postinst calls udevadm when installing into another root"

# No file outside /usr: udev, the desktop and man all look there.
while read -r path; do
    case "$path" in
        ./ | ./usr/* | ./lib/ | ./lib/udev/*) ;;
        *) fail "file outside /usr: $path" ;;
    esac
done < <(for d in "${deb_of[@]}"; do dpkg-deb -c "$d"; done | awk '{ print $6 }')

"$here/check_tree.sh" "$work/root/usr" "$layout" || failures=$((failures + 1))

[ "$failures" -eq 0 ] || { echo "$failures problem(s) in the packages"; exit 1; }
echo "the packages are complete"
