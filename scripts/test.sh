#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything with warnings as errors and runs the whole test suite, then all of it
# again under AddressSanitizer + UndefinedBehaviorSanitizer. The first pass includes the USB
# cases in a QEMU guest (label usbvm); the sanitizer build leaves them out.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh ci
ctest --preset ci

if [ "${PELLORIN_SKIP_ASAN:-0}" != 1 ]; then
    scripts/setup.sh asan
    ctest --preset asan
fi
