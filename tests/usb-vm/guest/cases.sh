# SPDX-License-Identifier: MIT
# The cases: pellorin on the guest's host side, pellorin-sim serving a gadget (g1 unless a case
# says otherwise). Each case runs in a folder of its own, says why when it fails, and leaves its
# reader bound and idle. Sourced by /init after gadgets.sh, which has built g1.

DATA=/usbvm/data
HINT_USB="Permission denied: install the udev rule 70-pellorin.rules (the package does this), then unplug the reader and plug it in again."

uptime_s() { cut -d' ' -f1 /proc/uptime; }
since() { awk -v a="$1" -v b="$(uptime_s)" 'BEGIN { printf "%.1f", b - a }'; }

READER=g1
UDC=dummy_udc.0

# start_sim OPTIONS...: the simulated reader on $READER, recording what it receives.
start_sim() {
    /usr/bin/pellorin-sim --gadget "$GADGETS/$READER" --gadget-hid "$(gadget_hid_node "$READER")" \
        --gadget-tty "$(gadget_tty_node "$READER")" --record "$DIR/rec" "$@" \
        >"$DIR/sim.out" 2>"$DIR/sim.err" &
    SIM_PID=$!
    wait_until 50 test -s "$DIR/sim.out" && return 0
    WHY="the simulated reader did not start"
    return 1
}

stop_sim() {
    [ -n "$SIM_PID" ] || return 0
    kill "$SIM_PID" 2>/dev/null
    wait "$SIM_PID"
    SIM_PID=
}

# run_pellorin SECONDS OPTIONS...: one terminal run with its own settings and cache; sets CODE.
run_pellorin() {
    limit=$1
    shift
    env HOME="$DIR" XDG_CONFIG_HOME="$DIR/config" XDG_CACHE_HOME="$DIR/cache" \
        timeout "$limit" /usr/bin/pellorin "$@" >"$DIR/out" 2>"$DIR/err"
    CODE=$?
    note_crash
}

# After a run that a signal ended: the kernel's line on the fault (library and offset) goes
# with the run's error output.
note_crash() {
    [ "$CODE" -ge 128 ] && [ "$CODE" -lt 160 ] || return 0
    dmesg | grep -E 'segfault|trap|general protection' | tail -n 3 >>"$DIR/err"
}

expect_code() {
    [ "$CODE" = "$1" ] && return 0
    WHY="exit code $CODE, expected $1"
    return 1
}

# same_file SENT RECEIVED: the reader holds exactly the bytes sent.
same_file() {
    cmp -s "$1" "$2" && return 0
    WHY="$(basename "$2") as received differs from $1"
    return 1
}

logged() {
    grep -q "$1" "$DIR/sim.err" && return 0
    WHY="the simulated reader did not log: $1"
    return 1
}

# The reader back on its controller and its host nodes present, whatever a case left.
restore_reader() {
    [ -n "$(gadget_udc "$READER")" ] || bind_gadget "$READER" "$UDC"
    wait_until 100 host_hidraw "$SERIAL"
    [ -z "$(gadget_tty_node "$READER")" ] || wait_until 100 host_tty "$SERIAL"
    udevadm settle -t 10
}

show_logs() {
    for f in out err out1 err1 sim.err; do
        [ -s "$DIR/$f" ] || continue
        echo "  --- $f"
        tail -n 40 "$DIR/$f" | sed 's/^/  | /'
    done
}

run_case() {
    name=$1
    shift
    DIR=/tmp/case-$name
    mkdir -p "$DIR/rec" "$DIR/config" "$DIR/cache"
    WHY=
    t0=$(uptime_s)
    if "$@"; then
        PASS=$((PASS + 1))
        echo "PASS $name ($(since "$t0") s)"
    else
        FAIL=$((FAIL + 1))
        echo "FAIL $name: ${WHY:-failed} ($(since "$t0") s)"
        show_logs
    fi
    stop_sim
    restore_reader
}

# The rule tags the reader's hidraw node for the session user and keeps ModemManager off its
# tty; a device with another product ID gets neither.
case_udev_rule() {
    udevadm trigger --subsystem-match=hidraw --subsystem-match=tty
    udevadm settle -t 20
    props=$(udevadm info -q property "$(host_hidraw "$SERIAL")")
    echo "$props" | grep -q '^TAGS=.*:uaccess:' || { WHY="no uaccess tag on the hidraw node"; return 1; }
    props=$(udevadm info -q property "$(host_tty "$SERIAL")")
    echo "$props" | grep -qx 'ID_MM_DEVICE_IGNORE=1' || { WHY="no ID_MM_DEVICE_IGNORE=1 on the tty"; return 1; }

    make_gadget g3 "$READER_VID" "$OTHER_PID" PLRVM0099 && bind_gadget g3 dummy_udc.2 &&
        wait_until 100 host_hidraw PLRVM0099 && wait_until 100 host_tty PLRVM0099 ||
        { WHY="the device with another product ID did not appear"; remove_gadget g3; return 1; }
    udevadm settle -t 20
    other_hid=$(udevadm info -q property "$(host_hidraw PLRVM0099)")
    other_tty=$(udevadm info -q property "$(host_tty PLRVM0099)")
    remove_gadget g3
    echo "$other_hid" | grep -q '^TAGS=.*:uaccess:' && { WHY="uaccess on another product"; return 1; }
    echo "$other_tty" | grep -q '^ID_MM_DEVICE_IGNORE=' && { WHY="ID_MM_DEVICE_IGNORE on another product"; return 1; }
    return 0
}

case_usb_plain() {
    start_sim || return 1
    run_pellorin 120 -f "$DATA/pattern.img" -c usb
    expect_code 0 && same_file "$DATA/pattern.img" "$DIR/rec/pattern.img"
}

case_usb_zip() {
    start_sim || return 1
    run_pellorin 120 -f "$DATA/sample.zip" -c usb
    expect_code 0 || return 1
    mkdir "$DIR/zip" && unzip -q "$DATA/sample.zip" -d "$DIR/zip"
    for member in logo.img hello.js; do
        same_file "$DIR/zip/$member" "$DIR/rec/$member" || return 1
    done
}

case_vcom_plain() {
    [ "$(host_tty "$SERIAL")" = /dev/ttyACM0 ] || { WHY="the reader's tty is not ttyACM0"; return 1; }
    start_sim || return 1
    run_pellorin 120 -f "$DATA/pattern.img" -c vcom -p 1
    expect_code 0 && same_file "$DATA/pattern.img" "$DIR/rec/pattern.img"
}

# Two runs at once on one reader: the second, started while the first transfers, is refused at
# once with the open-failure code and a line that names the node and the first run's process;
# the reader keeps the first run's file whole and nothing of the second's. The reader takes 10 s
# to install, so the first run still holds it while the second starts. (busybox timeout runs the
# program in its own process, so $! is the program's.)
case_usb_two_runs() {
    node=$(host_hidraw "$SERIAL")
    start_sim --install-delay 10000 || return 1
    env HOME="$DIR" XDG_CONFIG_HOME="$DIR/config" XDG_CACHE_HOME="$DIR/cache" \
        timeout 300 /usr/bin/pellorin -f "$DATA/big.img" -c usb >"$DIR/out1" 2>"$DIR/err1" &
    first=$!
    if ! wait_until 600 grep -q '^2 ' "$DIR/sim.err"; then
        kill "$first"
        wait "$first"
        WHY="the first run did not start sending"
        return 1
    fi
    run_pellorin 60 -f "$DATA/pattern.img" -c usb
    second=$CODE
    grep -q '^State:.*[RSD]' "/proc/$first/status" 2>/dev/null && still=yes || still=no
    wait "$first"
    CODE=$?
    note_crash
    [ "$second" = 2 ] || { WHY="the second run ended with $second, expected 2"; return 1; }
    [ "$still" = yes ] || { WHY="the first run had ended before the second was refused"; return 1; }
    grep -qxF "Unable to open the USB device." "$DIR/err" || { WHY="no open-failure message"; return 1; }
    busy="pellorin: $node: Device or resource busy (another process holds it: pid $first)"
    grep -qxF "$busy" "$DIR/err" || { WHY="no line: $busy"; return 1; }
    expect_code 0 && same_file "$DATA/big.img" "$DIR/rec/big.img" || return 1
    [ "$(ls "$DIR/rec")" = big.img ] || { WHY="the reader stored $(ls "$DIR/rec" | tr '\n' ' ')"; return 1; }
}

# An unprivileged user meets a node only root may open: the open-failure code and one hint line.
case_usb_permission() {
    node=$(host_hidraw "$SERIAL")
    chown root:root "$node" && chmod 0600 "$node"
    chown -R 1000:1000 "$DIR"
    start_sim || return 1
    run_pellorin_as_user 30 -f "$DATA/pattern.img" -c usb
    expect_code 2 || return 1
    grep -qxF "Unable to open the USB device." "$DIR/err" || { WHY="no open-failure message"; return 1; }
    [ "$(grep -cxF "$HINT_USB" "$DIR/err")" = 1 ] || { WHY="not one permission hint line"; return 1; }
    [ -z "$(ls "$DIR/rec")" ] || { WHY="the reader received a file"; return 1; }
}

# Another HID device whose attributes the user cannot read, as a device's are while the kernel
# takes it away: the device list leaves it out, and the download to the reader goes through.
case_usb_unreadable_neighbour() {
    make_gadget g3 "$READER_VID" "$OTHER_PID" PLRVM0099 && bind_gadget g3 dummy_udc.2 &&
        wait_until 100 host_hidraw PLRVM0099 ||
        { WHY="the other device did not appear"; remove_gadget g3; return 1; }
    udevadm settle -t 20
    other=/sys/class/hidraw/$(basename "$(host_hidraw PLRVM0099)")/device/uevent
    node=$(host_hidraw "$SERIAL")
    mode=$(stat -c %a "$node")
    chmod 0000 "$other" && chmod 0666 "$node"
    chown -R 1000:1000 "$DIR"
    start_sim || { remove_gadget g3; return 1; }
    run_pellorin_as_user 60 -f "$DATA/pattern.img" -c usb
    chmod "$mode" "$node"
    remove_gadget g3
    expect_code 0 && same_file "$DATA/pattern.img" "$DIR/rec/pattern.img"
}

# run_pellorin_as_user SECONDS OPTIONS...: as run_pellorin, as the user "reader" (options
# without spaces).
run_pellorin_as_user() {
    limit=$1
    shift
    su -s /bin/sh -c "exec env HOME=$DIR XDG_CONFIG_HOME=$DIR/config XDG_CACHE_HOME=$DIR/cache \
        timeout $limit /usr/bin/pellorin $*" reader >"$DIR/out" 2>"$DIR/err"
    CODE=$?
    note_crash
}

# Firmware whose install ends in a reboot: the gadget leaves the bus and comes back, the run
# reconnects and finishes.
firmware_case() {
    start_sim --reboot-silence 3000 || return 1
    run_pellorin 150 -f "$DATA/app.adl" "$@"
    expect_code 0 && same_file "$DATA/app.adl" "$DIR/rec/end-3.bin" &&
        logged "gadget unbound" && logged "gadget bound"
}
case_usb_firmware() { firmware_case -c usb; }
case_vcom_firmware() { firmware_case -c vcom -p 1; }

# The reader leaves the bus while it installs firmware and is back long before the 100 s install
# wait is over: the run rides the wait out on the link its removal watch marked closed, then
# opens the reader anew (handshake, then the factory defaults) and succeeds. The simulated reader
# is stopped across the unplug, as a reader's firmware is.
case_usb_leave_in_install() {
    leave_in_install_steps
    result=$?
    # The run held the old node open while the reader came back, so the kernel gave the reader a
    # new number; off the bus once more, now that nothing holds a node, it comes back (restored
    # after the case) where the later cases expect it.
    stop_sim
    unbind_gadget "$READER"
    wait_until 100 node_gone
    return $result
}

node_gone() { [ -z "$(host_hidraw "$SERIAL")" ]; }

leave_in_install_steps() {
    start_sim --install-delay never || return 1
    env HOME="$DIR" XDG_CONFIG_HOME="$DIR/config" XDG_CACHE_HOME="$DIR/cache" \
        timeout 200 /usr/bin/pellorin -f "$DATA/app.adl" -c usb >"$DIR/out" 2>"$DIR/err" &
    run=$!
    if ! wait_until 600 grep -q '^3 end' "$DIR/sim.err"; then
        kill "$run"
        wait "$run"
        WHY="the firmware did not reach its end command"
        return 1
    fi
    stop_sim
    unbind_gadget "$READER"
    wait_until 100 node_gone
    sleep 3  # the run's watch looks about once a second
    bind_gadget "$READER" "$UDC"
    wait_until 100 test -e "$(gadget_hid_node "$READER")" && start_sim
    wait "$run"
    CODE=$?
    note_crash
    expect_code 0 || return 1
    grep -q '^0x05 ' "$DIR/sim.err" || { WHY="the run did not open the reader anew"; return 1; }
    tail -n 2 "$DIR/sim.err" | tr '\n' ' ' | grep -q '^J .*W ' || { WHY="no factory defaults after the reconnect"; return 1; }
}

# The reader leaves for good mid-transfer: the transport's code in bounded time, nothing left in
# the cache, nothing stored, and no descriptor held on the old node (it comes back under its
# name).
# The file is larger than what the kernel buffers between the two ends of a serial line, so the
# run is still writing when the reader goes.
unplug_case() { # unplug_case FILE OPTIONS...
    file=$1
    shift
    before=$(host_hidraw "$SERIAL")
    start_sim --unplug-after-blocks 3 || return 1
    run_pellorin 60 -f "$file" "$@"
    expect_code 4 || return 1
    [ -z "$(find "$DIR/cache" -type f)" ] || { WHY="files left in the cache folder"; return 1; }
    [ -z "$(ls "$DIR/rec")" ] || { WHY="the reader stored a file"; return 1; }
    logged "gadget unbound" || return 1
    stop_sim
    bind_gadget "$READER" "$UDC"
    wait_until 100 host_hidraw "$SERIAL" || { WHY="the reader did not come back"; return 1; }
    [ "$(host_hidraw "$SERIAL")" = "$before" ] || { WHY="came back as $(host_hidraw "$SERIAL"), not $before"; return 1; }
}
case_usb_unplug() { unplug_case "$DATA/big.img" -c usb; }
case_vcom_unplug() { unplug_case "$DATA/big.img" -c vcom -p 1; }
# A small file is all in the kernel's buffers before the reader goes: the run meets the gone
# device in its wait for the reader's confirmation and must end there, not wait it out.
case_vcom_unplug_in_wait() { unplug_case "$DATA/pattern.img" -c vcom -p 1; }

# The reader stops reading its line mid-transfer in RS-232 mode: what the host writes then
# stays queued in the kernel (the USB link refuses it, as a UART does with CTS dropped). The
# drain after a block gives up instead of waiting for ever: code 4, and a detail line on the
# bytes still waiting.
case_rs232_held_line() {
    start_sim --stop-reading-after-blocks 3 || return 1
    run_pellorin 100 --device "$(host_tty "$SERIAL")" -f "$DATA/big.img" -c serial -p 1 -b 115200
    expect_code 4 || return 1
    grep -Eq '^pellorin: the reader took no more data at block [0-9]+ of 2185: [0-9]+ bytes still waiting to go out after [0-9]+ ms$' "$DIR/err" ||
        { WHY="no detail line on the bytes still waiting"; return 1; }
}

# A firmware file whose plan waits 20, 90 and 20 s with the link left open: the reader reboots
# during the first wait, and only the terminal run's removal watch, seeing the hidraw node go,
# makes the reconnect step open it anew (else the last commands go to the dead handle). It runs
# on a reader of its own (g2, another product ID, no serial function) beside the other cases.
case_usb_removal_watch() {
    mkdir -p "$DIR/config/Vantrel"
    printf '[General]\nUsbProductId=%d\n' "$WATCH_PID" > "$DIR/config/Vantrel/pellorin.conf"
    start_sim --reboot-silence 3000 || return 1
    run_pellorin 200 -f "$DATA/M771040a.dl" -c usb
    expect_code 0 && logged "gadget unbound" && logged "gadget bound" || return 1
    [ "$(grep -c '^0x05 ' "$DIR/sim.err")" = 2 ] || { WHY="the run did not open the reader anew"; return 1; }
    tail -n 2 "$DIR/sim.err" | tr '\n' ' ' | grep -q '^J .*W ' || { WHY="no factory defaults after the reconnect"; return 1; }
}

start_watch_reader() {
    make_gadget g2 "$READER_VID" "$WATCH_PID" PLRVM0002 hid && bind_gadget g2 dummy_udc.1 &&
        wait_until 100 host_hidraw PLRVM0002
}

# The wizard's device monitor on the real hidraw node: the reader leaves (the link is marked
# closed) and comes back (the reconnect wait, then the link open again). The simulated reader
# is stopped across the unplug, as a reader's firmware is.
case_wizard_monitor() {
    [ -x /usr/bin/usb_vm_wizard_probe ] || { WHY="the wizard probe or Qt is not in the image"; return 1; }
    start_sim || return 1
    env HOME="$DIR" XDG_CONFIG_HOME="$DIR/config" XDG_CACHE_HOME="$DIR/cache" \
        XDG_RUNTIME_DIR="$DIR" QT_QPA_PLATFORM=offscreen timeout 120 /usr/bin/usb_vm_wizard_probe \
        >"$DIR/out" 2>"$DIR/err" &
    probe=$!
    if ! wait_until 600 grep -q 'probe: ready' "$DIR/out"; then
        kill "$probe"
        WHY="the wizard did not connect over USB"
        return 1
    fi
    stop_sim
    unbind_gadget "$READER"
    wait_until 100 grep -q 'probe: removal seen' "$DIR/out"
    bind_gadget "$READER" "$UDC"
    wait_until 100 test -e "$(gadget_hid_node "$READER")" && start_sim
    wait "$probe"
    CODE=$?
    note_crash
    expect_code 0
}

# Two readers with the same IDs (g1 and a second gadget on the third controller): --list names
# both with their port paths and serial strings, --list --identify asks each, --all downloads
# into both, and a firmware file makes both reboot and come back, each found again by its port
# path whatever hidraw number it gets, none swapped; then one of them named alone with --device.
case_many_readers() {
    make_gadget g4 "$READER_VID" "$READER_PID" PLRVM0004 && bind_gadget g4 dummy_udc.2 &&
        wait_until 100 host_hidraw PLRVM0004 ||
        { WHY="the second reader did not appear"; remove_gadget g4; return 1; }
    udevadm settle -t 10
    mkdir -p "$DIR/rec4"
    start_sim --serial 1000000001 --reboot-silence 3000 || { remove_gadget g4; return 1; }
    /usr/bin/pellorin-sim --gadget "$GADGETS/g4" --gadget-hid "$(gadget_hid_node g4)" \
        --gadget-tty "$(gadget_tty_node g4)" --record "$DIR/rec4" --serial 1000000004 \
        --reboot-silence 3000 >"$DIR/sim4.out" 2>"$DIR/sim4.err" &
    sim4=$!
    many_readers_steps
    result=$?
    kill "$sim4" 2>/dev/null
    wait "$sim4"
    remove_gadget g4
    return $result
}

many_readers_steps() {
    wait_until 50 test -s "$DIR/sim4.out" || { WHY="the second simulated reader did not start"; return 1; }
    node1=$(host_hidraw PLRVM0001)
    node4=$(host_hidraw PLRVM0004)
    run_pellorin 30 --list -c usb
    expect_code 0 || return 1
    [ "$(wc -l < "$DIR/out")" = 2 ] || { WHY="--list did not show two readers"; return 1; }
    grep -Eq "^usb  $node1  [0-9]+-[0-9.]+  PLRVM0001\$" "$DIR/out" &&
        grep -Eq "^usb  $node4  [0-9]+-[0-9.]+  PLRVM0004\$" "$DIR/out" ||
        { WHY="--list lines: $(tr '\n' '|' < "$DIR/out")"; return 1; }
    port1=$(grep "PLRVM0001" "$DIR/out" | awk '{ print $3 }')
    port4=$(grep "PLRVM0004" "$DIR/out" | awk '{ print $3 }')

    run_pellorin 60 --list --identify --device "$port4" -c usb
    expect_code 0 || return 1
    grep -q "^usb  $node4  $port4  PLRVM0004  reader 1000000004 " "$DIR/out" ||
        { WHY="--identify: $(cat "$DIR/out")"; return 1; }

    run_pellorin 120 --all -f "$DATA/pattern.img" -c usb
    expect_code 0 && same_file "$DATA/pattern.img" "$DIR/rec/pattern.img" &&
        same_file "$DATA/pattern.img" "$DIR/rec4/pattern.img" || return 1

    # Both reboot after the firmware and come back as new devices; each reconnect goes by port.
    run_pellorin 200 --all --json -f "$DATA/app.adl" -c usb
    expect_code 0 && same_file "$DATA/app.adl" "$DIR/rec/end-3.bin" &&
        same_file "$DATA/app.adl" "$DIR/rec4/end-3.bin" || return 1
    grep -q "gadget unbound" "$DIR/sim4.err" && grep -q "gadget bound" "$DIR/sim4.err" &&
        logged "gadget unbound" || { WHY="the readers did not re-plug"; return 1; }
    for pair in "$port1:1000000001" "$port4:1000000004"; do
        grep '"event":"summary"' "$DIR/out" | grep "\"usb_path\":\"${pair%%:*}\"" |
            grep -q "\"reader_id\":${pair#*:}," ||
            { WHY="summary of ${pair%%:*} is not reader ${pair#*:}"; return 1; }
    done
    [ "$(grep -c '^2 ' "$DIR/sim.err")" = "$(grep -c '^2 ' "$DIR/sim4.err")" ] ||
        { WHY="the readers got different numbers of blocks"; return 1; }

    # One reader named by its port path while the other stays: --wait finds it at once, the
    # reboot wait ends when the named reader is back (the other one was there all along; the
    # wait's progress stops short of its last tick), and the other reader hears nothing.
    lines4=$(wc -l < "$DIR/sim4.err")
    run_pellorin 200 --device "$port1" --wait=30 --fast-reconnect --json -f "$DATA/app.adl" -c usb
    expect_code 0 || return 1
    ! grep -q 'Waiting up to' "$DIR/err" || { WHY="--wait waited for a reader that was there"; return 1; }
    ticks=$(grep '"event":"progress"' "$DIR/out" | grep '"phase":"rebooting"' |
        sed 's/.*"current":\([0-9]*\).*/\1/')
    [ "$(echo "$ticks" | tail -n 1)" = 100 ] &&
        [ "$(echo "$ticks" | tail -n 2 | head -n 1)" -lt 90 ] ||
        { WHY="the reboot wait ran on: $(echo $ticks)"; return 1; }
    tail -n 1 "$DIR/out" | grep '"event":"summary"' | grep -q "\"usb_path\":\"$port1\"" ||
        { WHY="the run did not end with the summary of $port1"; return 1; }
    [ "$(wc -l < "$DIR/sim4.err")" = "$lines4" ] || { WHY="the other reader was sent to"; return 1; }
}

# Every case, or those that the kernel command line names (usbvm.cases=a,b). The long case
# runs in the background on its own reader; its line comes when it ends.
run_cases() {
    only=$(sed -n 's/.*usbvm\.cases=\([^ ]*\).*/,\1,/p' /proc/cmdline)
    selected() { [ -z "$only" ] || case $only in *,$1,*) return 0 ;; *) return 1 ;; esac; }
    background=
    if selected usb-removal-watch; then
        if start_watch_reader; then
            (
                PASS=0 FAIL=0 READER=g2 UDC=dummy_udc.1 SERIAL=PLRVM0002
                run_case usb-removal-watch case_usb_removal_watch
                remove_gadget g2
                echo "$PASS $FAIL" > /tmp/background.result
            ) &
            background=$!
        else
            FAIL=$((FAIL + 1))
            echo "FAIL usb-removal-watch: its reader did not appear"
        fi
    fi
    for c in $CASES; do
        name=${c%%:*}
        selected "$name" || continue
        run_case "$name" "${c#*:}"
    done
    if [ -n "$background" ]; then
        wait "$background"
        read -r p f < /tmp/background.result || { p=0; f=1; }
        PASS=$((PASS + p))
        FAIL=$((FAIL + f))
    fi
}

. /usbvm/cases-record.sh

CASES="udev-rule:case_udev_rule usb-plain:case_usb_plain usb-zip:case_usb_zip
vcom-plain:case_vcom_plain usb-two-runs:case_usb_two_runs usb-permission:case_usb_permission
usb-unreadable-neighbour:case_usb_unreadable_neighbour
usb-firmware-reboot:case_usb_firmware vcom-firmware-reboot:case_vcom_firmware
usb-leave-in-install:case_usb_leave_in_install
usb-unplug:case_usb_unplug vcom-unplug:case_vcom_unplug
vcom-unplug-in-wait:case_vcom_unplug_in_wait rs232-held-line:case_rs232_held_line
wizard-monitor:case_wizard_monitor
many-readers:case_many_readers
usb-record-replay:case_usb_record_replay usb-replay-library:case_usb_replay_library"
