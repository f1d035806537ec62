#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that every relative link of an installed README leads to a file installed beside it.
# Usage: check_readme.sh DOC_DIR
set -u

doc=$1
readme="$doc/README.md"
[ -f "$readme" ] || { echo "FAIL: no $readme"; exit 1; }
failures=0
while read -r target; do
    case "$target" in
        *://* | mailto:* | '#'*) continue ;;
    esac
    [ -e "$doc/${target%%#*}" ] || { echo "FAIL: README.md links to $target, which is not installed"; failures=$((failures + 1)); }
done < <(grep -o '](\([^)]*\))' "$readme" | sed 's/^](\(.*\))$/\1/' | sort -u)
[ "$failures" -eq 0 ] || exit 1
echo "every link of $readme leads to an installed file"
