#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders a manual page as man does and fails on any warning of man, groff or its
# preprocessors, and on a page that renders without its sections. Given the source of the
# program's long options, also fails when the SYNOPSIS leaves one of them out.
# Usage: check_man.sh PAGE [OPTIONS_SOURCE]
set -u

page=$1
options_source=${2:-}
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
if [ -n "$options_source" ]; then
    synopsis=$(sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' <<<"$text")
    options=$(grep -o '"--[a-z][a-z-]*"' "$options_source" | tr -d '"' | sort -u)
    [ -n "$options" ] || { echo "FAIL: no long options found in $options_source"; exit 1; }
    for option in $options; do
        grep -Eq -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$synopsis" ||
            { echo "FAIL: the SYNOPSIS of $page lacks $option"; exit 1; }
    done
fi
echo "$page renders cleanly"
