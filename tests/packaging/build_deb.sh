#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the three Debian packages as a packager does (dpkg-buildpackage -us -uc -b) from a
# copy of the source tree without its build folders, in parallel and without the build's own
# tests (the suite that runs this has run them). Reports SKIP (77) when the build dependencies
# are not installed; the checks of the packages then skip too.
# Usage: build_deb.sh SOURCE_DIR WORK_DIR JOBS
set -u

src=$1
work=$2
jobs=$3

rm -rf "$work"
mkdir -p "$work"
if ! command -v dpkg-buildpackage >/dev/null || ! unmet=$(cd "$src" && dpkg-checkbuilddeps -B -Pnocheck 2>&1); then
    reason=${unmet:-dpkg-buildpackage is missing (Debian package dpkg-dev)}
    echo "$reason (scripts/setup.sh installs the packaging tools)" | tee "$work/SKIPPED"
    exit 77
fi

tree="$work/pellorin"
mkdir -p "$tree"
tar -C "$src" --exclude=./build --exclude=./.git --exclude='./obj-*' -cf - . | tar -C "$tree" -xf - ||
    { echo "FAIL: cannot copy $src"; exit 1; }

start=$(date +%s)
if ! (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs nocheck" \
        dpkg-buildpackage -us -uc -b -Pnocheck >"$work/build.log" 2>&1); then
    tail -n 60 "$work/build.log"
    echo "FAIL: dpkg-buildpackage failed (whole log: $work/build.log)"
    exit 1
fi
echo "dpkg-buildpackage built $(cd "$work" && echo *.deb) in $(($(date +%s) - start)) s"
