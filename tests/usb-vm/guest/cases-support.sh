# SPDX-License-Identifier: MIT
# What support gets from a user of a USB reader: the log that a run keeps in its folder names the
# node it found with its USB port path and serial, and the bundle holds udev's view of that node,
# the installed rule and what --list --identify says. Sourced by cases.sh.

case_usb_support() {
    start_sim || return 1
    run_pellorin 120 -f "$DATA/pattern.img" -c usb
    expect_code 0 || return 1
    support_node=$(host_hidraw "$SERIAL")
    support_log=$(ls "$DIR"/.local/state/pellorin/logs/run-*.log 2>/dev/null | tail -n 1)
    [ -n "$support_log" ] || { WHY="the run kept no log in its folder"; return 1; }
    cp "$support_log" "$DIR/out1"
    grep -q "^attached reader: $support_node, USB port [0-9.-]*, serial $SERIAL\$" "$support_log" ||
        { WHY="the log's header does not name $support_node with its USB port and serial"; return 1; }
    grep -q "] opened the USB reader $support_node\$" "$support_log" ||
        { WHY="the log does not name the node it opened"; return 1; }

    run_pellorin 180 --support-bundle "$DIR/bundle.tar.gz" -c usb
    expect_code 0 || return 1
    tar -tzf "$DIR/bundle.tar.gz" >"$DIR/names" || { WHY="tar cannot list the bundle"; return 1; }
    support_udev="udev/${support_node##*/}.txt"
    for support_member in MANIFEST version.txt "$support_udev" udev/rules.txt list-identify.txt \
        "logs/${support_log##*/}"; do
        grep -qx "$support_member" "$DIR/names" || { WHY="the bundle lacks $support_member"; return 1; }
    done
    tar -xzOf "$DIR/bundle.tar.gz" "$support_udev" | grep -q "^N: ${support_node#/dev/}\$" ||
        { WHY="$support_udev is not udevadm info of the reader"; return 1; }
    tar -xzOf "$DIR/bundle.tar.gz" udev/rules.txt | grep -q '^==== .*/70-pellorin.rules$' ||
        { WHY="the bundle does not hold the installed rule"; return 1; }
    tar -xzOf "$DIR/bundle.tar.gz" list-identify.txt | grep -q "$support_node" ||
        { WHY="the bundle's --list --identify does not name $support_node"; return 1; }
}

CASES="$CASES usb-support:case_usb_support"
