#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that the README's "Layout" section names every folder under src/ that holds files, on
a line of its own.

Usage: check_layout.py PROJECT_SOURCE_DIR
"""
import os
import re
import sys


def layout_section(readme):
    match = re.search(r"^## Layout\n(.*?)(?=^## )", readme, re.MULTILINE | re.DOTALL)
    return match.group(1) if match else ""


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    with open(os.path.join(root, "README.md"), encoding="utf-8") as handle:
        section = layout_section(handle.read())
    named = {line.split()[0].rstrip("/") for line in section.splitlines() if line.strip()}
    missing = []
    for folder, subfolders, files in os.walk(os.path.join(root, "src")):
        subfolders.sort()
        path = os.path.relpath(folder, root)
        if files and path != "src" and path not in named:
            missing.append(path)
    for path in missing:
        print(f"README.md, section Layout: no line for {path}")
    if not section:
        print("README.md has no section Layout")
    return 1 if missing or not section else 0


if __name__ == "__main__":
    sys.exit(main())
