#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lintian on the built packages, pedantic and with its notes: no error, no warning and no
# hardening tag of any level. Everything it says is shown for the log.
# Usage: check_lintian.sh DEB_DIR
set -u

deb_dir=$1
# shellcheck source=/dev/null
. "$(dirname "$0")/skip_without_debs.sh"
command -v lintian >/dev/null || { echo "SKIP: lintian is missing (Debian package lintian)"; exit 77; }

debs=("$deb_dir"/*.deb)
out=$(lintian --pedantic --display-info --tag-display-limit 0 --fail-on error,warning "${debs[@]}" 2>&1)
rc=$?
printf '%s\n' "$out"
[ $rc -eq 0 ] || { echo "FAIL: lintian reports errors or warnings"; exit 1; }
if grep -E '^[A-Z]: [^ ]+: hardening-' <<<"$out"; then
    echo "FAIL: lintian reports hardening tags"
    exit 1
fi
echo "lintian: no error, warning or hardening tag"
