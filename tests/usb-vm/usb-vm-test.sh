#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The reader on a real kernel USB stack: builds a small boot image (Debian's kernel and the USB
# gadget modules, busybox, systemd-udevd with the project's rule, the built pellorin and
# pellorin-sim with their libraries, the guest scripts) and boots it in QEMU. Inside, a USB
# gadget on the dummy controller is the reader; the guest prints one line per case and
# "N passed, N failed", then powers off.
#
#   usb-vm-test.sh --build-dir DIR --vendor ID --product ID [--work DIR] [--timeout SECONDS]
#                  [--cases NAME,NAME...]
#
# The image is cached in the work folder (default DIR/usb-vm) and rebuilt when an input
# changed. Exit status: 0 all cases passed; 1 a case failed, the guest did not finish in time
# or the image could not be built; 77 skipped because no guest can be booted on this machine.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build_dir=
vendor=
product=
work=
timeout_s=${USB_VM_TIMEOUT:-540}
cases=
boot_limit_s=90
while [ $# -gt 0 ]; do
    case $1 in
        --build-dir) build_dir=$2; shift 2 ;;
        --vendor) vendor=$2; shift 2 ;;
        --product) product=$2; shift 2 ;;
        --work) work=$2; shift 2 ;;
        --timeout) timeout_s=$2; shift 2 ;;
        --cases) cases=$2; shift 2 ;;
        *) echo "usb-vm: unknown option $1" >&2; exit 1 ;;
    esac
done
[ -n "$build_dir" ] && [ -n "$vendor" ] && [ -n "$product" ] ||
    { echo "usage: $0 --build-dir DIR --vendor ID --product ID [--work DIR]" >&2; exit 1; }
work=${work:-$build_dir/usb-vm}
mkdir -p "$work"

skip() {
    echo "usb-vm: SKIP: $*"
    exit 77
}
fail() {
    echo "usb-vm: FAIL: $*"
    exit 1
}
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

# What the image is made of, all from the installed Debian packages and the build.
kv=$(ls /lib/modules 2>/dev/null | grep -- '-amd64$' | sort -V | tail -n 1)
kernel=/boot/vmlinuz-$kv
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is missing (scripts/setup.sh installs qemu-system-x86)"
[ -n "$kv" ] && [ -r "$kernel" ] || skip "no readable Debian kernel in /boot (scripts/setup.sh installs linux-image-amd64)"
# grep reads to the end (no -q): a reader that quits early would end busybox by SIGPIPE, which
# pipefail reports as a failure of the whole check.
busybox=$(command -v busybox) && "$busybox" --list 2>/dev/null | grep -x insmod >/dev/null &&
    ! ldd "$busybox" >/dev/null 2>&1 || skip "a static busybox is missing (scripts/setup.sh installs busybox-static)"
for tool in cpio depmod udevadm; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup.sh installs it)"
done
udevd=$(command -v udevadm)
pellorin=$build_dir/src/pellorin
sim=$build_dir/sim/pellorin-sim
rule=$build_dir/packaging/70-pellorin.rules
sample_tool=$build_dir/tools/make-sample-package/make-sample-package
for f in "$pellorin" "$sim" "$rule" "$sample_tool"; do
    [ -e "$f" ] || fail "$f is missing: build the project first"
done
# The wizard's case needs its probe (built with the GUI tests), Qt's offscreen platform and a font.
probe=$build_dir/tests/usb-vm/usb_vm_wizard_probe
offscreen=$(ls /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqoffscreen.so 2>/dev/null)
font=$(ls /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 2>/dev/null)
wizard=()
[ -x "$probe" ] && [ -n "$offscreen" ] && [ -n "$font" ] && [ -d /etc/fonts ] &&
    wizard=("$probe" "$offscreen")
modules="drivers/usb/common/usb-common.ko drivers/usb/core/usbcore.ko
drivers/usb/gadget/udc/udc-core.ko fs/configfs/configfs.ko drivers/usb/gadget/libcomposite.ko
drivers/usb/gadget/udc/dummy_hcd.ko drivers/usb/gadget/function/u_serial.ko
drivers/usb/gadget/function/usb_f_acm.ko drivers/usb/gadget/function/usb_f_hid.ko
drivers/hid/hid.ko drivers/hid/usbhid/usbhid.ko drivers/hid/hid-generic.ko
drivers/usb/class/cdc-acm.ko"
for m in $modules; do
    [ -r "/lib/modules/$kv/kernel/$m" ] || skip "kernel module $m is missing from /lib/modules/$kv"
done

# The shared libraries of the programs, as ldd finds them on this machine.
libraries() {
    ldd "$@" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\/lib64\// { print $1 }' | sort -u
}

build_image() {
    local root=$work/root
    rm -rf "$root"
    mkdir -p "$root"/{bin,sbin,usr/bin,proc,sys,dev,run,tmp,etc,lib64,lib/x86_64-linux-gnu} \
        "$root"/lib/{systemd,udev/rules.d} "$root/usbvm/data"
    cp "$busybox" "$root/bin/busybox"
    for applet in $("$busybox" --list); do
        [ -e "$root/bin/$applet" ] || ln -s busybox "$root/bin/$applet"
    done
    # The kernel writes to the console before /init mounts devtmpfs.
    mknod -m 600 "$root/dev/console" c 5 1 || return 1

    for m in $modules; do
        mkdir -p "$root/lib/modules/$kv/kernel/$(dirname "$m")"
        cp "/lib/modules/$kv/kernel/$m" "$root/lib/modules/$kv/kernel/$m"
    done
    cp /lib/modules/"$kv"/modules.{order,builtin,builtin.modinfo} "$root/lib/modules/$kv/"
    depmod -b "$root" "$kv" || return 1
    echo "$modules" | tr ' ' '\n' > "$root/usbvm/modules"

    cp "$pellorin" "$sim" "$root/usr/bin/"
    if [ ${#wizard[@]} -gt 0 ]; then
        cp "$probe" "$root/usr/bin/"
        mkdir -p "$root$(dirname "$offscreen")" "$root$(dirname "$font")"
        cp "$offscreen" "$root$offscreen"
        cp "$font" "$root$font"
        cp -r /etc/fonts "$root/etc/"
    fi
    cp "$udevd" "$root/bin/udevadm"
    ln -s /bin/udevadm "$root/lib/systemd/systemd-udevd"
    cp /lib/udev/rules.d/*.rules "$root/lib/udev/rules.d/"
    cp /lib/udev/*_id "$root/lib/udev/" 2>/dev/null
    cp "$rule" "$root/lib/udev/rules.d/70-pellorin.rules"
    local lib
    for lib in $(libraries "$pellorin" "$sim" "$udevd" "${wizard[@]}"); do
        case $lib in
            */ld-linux*) cp -L "$lib" "$root/lib64/" ;;
            *) cp -L "$lib" "$root/lib/x86_64-linux-gnu/" ;;
        esac || return 1
    done
    printf 'root:x:0:0:root:/:/bin/sh\nreader:x:1000:1000:reader:/tmp:/bin/sh\n' > "$root/etc/passwd"
    printf 'root:x:0:\ndialout:x:20:\nplugdev:x:46:\nreader:x:1000:\n' > "$root/etc/group"

    # Vendor-defined usage page, 64-byte input and output reports, no report ID.
    printf '\x06\x00\xff\x09\x01\xa1\x01\x09\x02\x15\x00\x26\xff\x00\x75\x08\x95\x40\x81\x02'`
          `'\x09\x03\x15\x00\x26\xff\x00\x75\x08\x95\x40\x91\x02\xc0' > "$root/usbvm/hid-report.bin"
    # More product IDs: one the rule must leave alone, and one for each lane of cases that runs
    # beside the others on readers of its own (a run finds only its own lane's readers).
    printf 'READER_VID=%s\nREADER_PID=%s\nOTHER_PID=0x%04x\nWATCH_PID=%d\nLANE_PIDS="%d %d"\n' \
        "$vendor" "$product" $(( (product + 1) & 0xffff )) $(( (product + 2) & 0xffff )) \
        $(( (product + 3) & 0xffff )) $(( (product + 4) & 0xffff )) > "$root/usbvm/config"
    install -m 755 "$here/guest/init" "$root/init"
    cp "$here"/guest/gadgets.sh "$here"/guest/cases*.sh "$root/usbvm/"
    # The USB sessions of the library of recordings, replayed by a case.
    mkdir -p "$root/usbvm/recordings"
    cp "$here"/../recordings/usb-*.jsonl "$root/usbvm/recordings/"

    # Files to send: every byte value in odd lengths, a package, an accepted firmware file.
    local data=$root/usbvm/data
    tail -c +4097 "$busybox" | head -c 3001 > "$data/pattern.img"
    tail -c +9001 "$busybox" | head -c 524288 > "$data/big.img"
    "$sample_tool" "$data/sample.zip" --no-firmware || return 1
    "$sample_tool" "$work/sample-firmware.zip" || return 1
    "$busybox" unzip -p "$work/sample-firmware.zip" app.adl > "$data/app.adl" || return 1
    # Firmware of a model whose plan waits with fixed times: its header at byte 20 says version
    # 3000, bootloader 100, OEM 5, file system 16.
    { head -c 20 "$data/big.img"; printf '30000100050016'; tail -c +35 "$data/big.img" | head -c 4062; } \
        > "$data/M771040a.dl"
    chmod -R a+rX "$root/usbvm"

    (cd "$root" && find . -print0 | sort -z | cpio --null -o -H newc --quiet) > "$work/initrd.tmp" &&
        mv "$work/initrd.tmp" "$work/initrd.cpio"
}

# A stamp of every input's contents (not of the paths it was named by); the cached image is
# used while it matches.
stamp=$( {
    echo "$kv $vendor $product"
    sha256sum "$0" "$here"/guest/* "$here"/../recordings/usb-*.jsonl "$pellorin" "$sim" "$rule" \
        "$sample_tool" "$busybox" "$udevd" \
        "${wizard[@]}" $(libraries "$pellorin" "$sim" "$udevd" "${wizard[@]}") /lib/udev/rules.d/*.rules |
        cut -d' ' -f1
} | sha256sum | cut -d' ' -f1)
if [ ! -s "$work/initrd.cpio" ] || [ "$(cat "$work/image.stamp" 2>/dev/null)" != "$stamp" ]; then
    t=$(now)
    rm -f "$work/image.stamp"
    build_image || fail "the boot image could not be built"
    echo "$stamp" > "$work/image.stamp"
    echo "usb-vm: image built in $(seconds "$t" "$(now)") s ($(du -m "$work/initrd.cpio" | cut -f1) MB)"
fi

# Runs in a subshell of its own (a pipe or a process substitution), which it replaces, so that
# the caller can stop the guest through that subshell's process ID.
qemu() { # qemu SECONDS ACCEL APPEND...
    local limit=$1 accel=$2
    shift 2
    exec timeout "$limit" qemu-system-x86_64 -accel "$accel" -m 1024 -smp 4 -nographic -no-reboot \
        -nic none -kernel "$kernel" -initrd "$work/initrd.cpio" \
        -append "console=ttyS0 quiet panic=-1 $*" 2>&1 </dev/null
}

# KVM only when a short probe boot proves it on this machine (remembered in the work folder).
accel=tcg
if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
    probe_key="$kv $(qemu-system-x86_64 --version | head -n 1)"
    if [ "$(head -n 1 "$work/kvm-probe" 2>/dev/null)" != "$probe_key" ]; then
        result=no
        qemu 20 kvm usbvm.probe | grep 'usbvm: probe passed' >/dev/null && result=yes
        printf '%s\n%s\n' "$probe_key" "$result" > "$work/kvm-probe"
    fi
    [ "$(sed -n 2p "$work/kvm-probe")" = yes ] && accel=kvm
fi

log=$work/console.log
start=$(now)
up=
summary=
: > "$log"
exec {console}< <(qemu "$timeout_s" "$accel" ${cases:+usbvm.cases=$cases})
guest=$!
# A test driver that gives up on this script takes the guest with it.
trap 'kill "$guest" 2>/dev/null' EXIT
while IFS= read -r -u "$console" line; do
    line=${line%$'\r'}
    printf '%s\n' "$line" >> "$log"
    case $line in
        *"usbvm: up "*)
            up=$(seconds "$start" "$(now)")
            echo "usb-vm: guest up after $up s ($accel)" ;;
        PASS\ * | FAIL\ * | "  "* | *"usbvm: "*) printf '%s\n' "$line" ;;
        *" passed, "*" failed")
            summary=$line
            printf '%s\n' "$line" ;;
    esac
done
total=$(seconds "$start" "$(now)")
# Sessions that cases recorded on the guest's real USB path, for tests/recordings.
mkdir -p "$work/recordings"
awk -v dir="$work/recordings" '
    $1 == "RECORDING" && $3 == "BEGIN" { file = dir "/" $2 ".jsonl"; printf "" > file; next }
    $1 == "RECORDING" && $3 == "END" { close(file); print "usb-vm: recorded " file; file = ""; next }
    file != "" { sub(/\r$/, ""); print >> file }' "$log"

if [ -z "$up" ]; then
    [ -s "$log" ] || skip "no guest could be booted here under $accel (no console output)"
    tail -n 20 "$log"
    fail "the guest did not reach its first line (console: $log)"
fi
[ -n "$summary" ] || { tail -n 20 "$log"; fail "the guest did not finish within $timeout_s s (console: $log)"; }
echo "usb-vm: guest finished after $total s"
case $summary in
    "0 passed, "*) fail "no case ran" ;;
    *" passed, 0 failed") exit 0 ;;
    *) exit 1 ;;
esac
