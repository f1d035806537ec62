#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the project needs (skipped when they are all there), then
# configures and builds one CMake preset (default: "default"), or only the named targets.
# The preset "demo" needs only what the demo builds; every other preset needs the test suite's
# whole set as well.
# Usage: scripts/setup.sh [PRESET [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-default}"
shift || true
# The programs, the simulated reader and the sample package.
packages=(cmake ninja-build pkg-config g++ qt6-base-dev qt6-svg-dev libhidapi-dev libzip-dev libudev-dev zlib1g-dev
          nlohmann-json3-dev)
if [ "$preset" != demo ]; then
    # Tests, benchmarks, fuzzing, the packaging checks and the USB virtual machine.
    packages+=(clang libgtest-dev libgmock-dev libbenchmark-dev fonts-noto-cjk
               librsvg2-bin dpkg-dev debhelper devscripts man-db desktop-file-utils
               appstream lintian python3-jsonschema bash-completion tmux
               linux-image-amd64 qemu-system-x86 busybox-static cpio udev
               ansible-core umockdev systemd)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

cmake --preset "$preset" >/dev/null
if [ $# -gt 0 ]; then
    cmake --build --preset "$preset" --target "$@"
else
    cmake --build --preset "$preset"
fi
