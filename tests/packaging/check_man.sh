#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders a manual page as man does and fails on any warning of man, groff or its
# preprocessors, and on a page that renders without its sections.
# Usage: check_man.sh PAGE
set -u

page=$1
[ -f "$page" ] || { echo "FAIL: no page $page"; exit 1; }

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=w -E UTF-8 -l "$page" 2>"$errors")
if [ -s "$errors" ]; then
    echo "FAIL: man reports on $page:"
    cat "$errors"
    exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || { echo "FAIL: $page has no $section section"; exit 1; }
done
echo "$page renders cleanly"
