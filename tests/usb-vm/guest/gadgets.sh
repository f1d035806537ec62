# SPDX-License-Identifier: MIT
# USB gadgets on the dummy controllers, in configfs: each one a reader with a HID function
# (64-byte input and output reports, no report ID, a vendor-defined usage page) and an ACM
# function. The guest's own host stack sees it as /dev/hidrawN and /dev/ttyACMN.
# Sourced by /init; needs READER_VID and READER_PID (0x-prefixed hex).

GADGETS=/sys/kernel/config/usb_gadget

# make_gadget NAME VID PID SERIAL [FUNCTIONS]: builds the gadget, not yet bound. FUNCTIONS is
# "hid acm" (the default) or "hid" for a reader without a virtual COM port.
make_gadget() {
    g=$GADGETS/$1
    mkdir "$g" || return 1
    echo "$2" > "$g/idVendor"
    echo "$3" > "$g/idProduct"
    echo 0x0100 > "$g/bcdDevice"
    echo 0x0200 > "$g/bcdUSB"
    # Miscellaneous class with interface association: the ACM function has two interfaces.
    echo 0xEF > "$g/bDeviceClass"
    echo 0x02 > "$g/bDeviceSubClass"
    echo 0x01 > "$g/bDeviceProtocol"
    mkdir "$g/strings/0x409"
    echo "$4" > "$g/strings/0x409/serialnumber"
    echo "Vantrel" > "$g/strings/0x409/manufacturer"
    echo "Pellorin test reader" > "$g/strings/0x409/product"

    mkdir "$g/functions/hid.usb0"
    echo 0 > "$g/functions/hid.usb0/protocol"
    echo 0 > "$g/functions/hid.usb0/subclass"
    echo 64 > "$g/functions/hid.usb0/report_length"
    cat /usbvm/hid-report.bin > "$g/functions/hid.usb0/report_desc"
    mkdir -p "$g/configs/c.1/strings/0x409"
    echo "${5:-hid acm}" > "$g/configs/c.1/strings/0x409/configuration"
    echo 100 > "$g/configs/c.1/MaxPower"
    ln -s "$g/functions/hid.usb0" "$g/configs/c.1/"
    case ${5:-hid acm} in
        *acm*)
            mkdir "$g/functions/acm.usb0"
            ln -s "$g/functions/acm.usb0" "$g/configs/c.1/"
            ;;
    esac
}

# make_gadgets COUNT [PID]: gadgets g1..gCOUNT with the serial strings PLRVM0001.., each bound
# to its own dummy controller (dummy_udc.0, .1, ...). The controllers come from dummy_hcd's
# num parameter.
make_gadgets() {
    i=1
    while [ "$i" -le "$1" ]; do
        make_gadget "g$i" "$READER_VID" "${2:-$READER_PID}" "$(printf 'PLRVM%04d' "$i")" || return 1
        bind_gadget "g$i" "dummy_udc.$((i - 1))" || return 1
        i=$((i + 1))
    done
}

bind_gadget() { echo "$2" > "$GADGETS/$1/UDC"; }
unbind_gadget() { [ -z "$(cat "$GADGETS/$1/UDC")" ] || echo "" > "$GADGETS/$1/UDC"; }
gadget_udc() { cat "$GADGETS/$1/UDC"; }

# remove_gadget NAME: unbinds and takes the gadget apart again.
remove_gadget() {
    g=$GADGETS/$1
    unbind_gadget "$1"
    rm -f "$g/configs/c.1/hid.usb0" "$g/configs/c.1/acm.usb0"
    rmdir "$g/configs/c.1/strings/0x409" "$g/configs/c.1" "$g/functions/hid.usb0"
    [ ! -d "$g/functions/acm.usb0" ] || rmdir "$g/functions/acm.usb0"
    rmdir "$g/strings/0x409" "$g"
}

# The gadget side's nodes of a gadget: its HID function and its serial function.
gadget_hid_node() {
    echo "/dev/$(sed -n 's/^DEVNAME=//p' "/sys/dev/char/$(cat "$GADGETS/$1/functions/hid.usb0/dev")/uevent")"
}
gadget_tty_node() {
    [ -d "$GADGETS/$1/functions/acm.usb0" ] || return 0
    echo "/dev/ttyGS$(cat "$GADGETS/$1/functions/acm.usb0/port_num")"
}

# The host side's node (hidraw or tty class) of the USB device with this serial string, or
# nothing while it is absent.
host_node() {
    for n in /sys/class/$1/*; do
        [ -e "$n/device" ] || continue
        usbdev=$(dirname "$(readlink -f "$n/device")")
        [ "$1" = hidraw ] && usbdev=$(dirname "$usbdev")
        if [ "$(cat "$usbdev/serial" 2>/dev/null)" = "$2" ]; then
            echo "/dev/${n##*/}"
            return 0
        fi
    done
    return 1
}
host_hidraw() { host_node hidraw "$1"; }
host_tty() { host_node tty "$1"; }

# wait_until TENTHS COMMAND...: runs COMMAND every 100 ms until it succeeds.
wait_until() {
    tries=$1
    shift
    while [ "$tries" -gt 0 ]; do
        "$@" >/dev/null 2>&1 && return 0
        usleep 100000
        tries=$((tries - 1))
    done
    return 1
}
