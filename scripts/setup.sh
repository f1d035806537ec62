#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the project needs (skipped when they are all there), then
# configures and builds one CMake preset (default: "default").
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-default}"
packages=(cmake ninja-build pkg-config g++ clang qt6-base-dev qt6-svg-dev libhidapi-dev libzip-dev libudev-dev
          libgtest-dev libgmock-dev libbenchmark-dev fonts-noto-cjk
          librsvg2-bin dpkg-dev man-db desktop-file-utils appstream lintian
          nlohmann-json3-dev python3-jsonschema bash-completion tmux
          linux-image-amd64 qemu-system-x86 busybox-static cpio udev
          ansible-core umockdev)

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
cmake --build --preset "$preset"
