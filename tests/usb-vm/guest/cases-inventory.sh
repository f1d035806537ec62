# SPDX-License-Identifier: MIT
# Two readers that differ only by their USB serial strings: --list --wait-count sees the second
# arrive, --list --json shows both with their serial strings, and --device serial: sends to the
# one it names while the other hears nothing. Sourced by cases.sh.

case_serial_choice() {
    take_spare || { WHY="the spare reader stayed taken"; return 1; }
    make_gadget g8 "$READER_VID" "$READER_PID" PLRVM0008 ||
        { WHY="cannot build the second reader"; remove_spare g8; return 1; }
    mkdir -p "$DIR/rec5"
    serial_choice_steps
    result=$?
    [ -z "$sim5" ] || { kill "$sim5" 2>/dev/null; wait "$sim5"; }
    sim5=
    remove_spare g8
    return $result
}

serial_choice_steps() {
    # The list waits for two readers; the second is plugged in once it waits.
    env HOME="$DIR" XDG_CONFIG_HOME="$DIR/config" XDG_CACHE_HOME="$DIR/cache" \
        timeout 60 /usr/bin/pellorin --list --json --wait-count 2 --wait=40 -c usb \
        >"$DIR/out" 2>"$DIR/err" &
    list=$!
    wait_until 100 grep -q 'Waiting up to 40 s' "$DIR/err" ||
        { WHY="--list --wait-count did not wait"; kill "$list"; wait "$list"; return 1; }
    bind_gadget g8 dummy_udc.2
    wait "$list"
    CODE=$?
    expect_code 0 || return 1
    wait_until 100 host_hidraw PLRVM0008 || { WHY="the second reader did not appear"; return 1; }
    udevadm settle -t 10
    node1=$(host_hidraw PLRVM0001)
    node5=$(host_hidraw PLRVM0008)
    for pair in "$node1:PLRVM0001" "$node5:PLRVM0008"; do
        grep '"event":"reader"' "$DIR/out" | grep "\"device\":\"${pair%%:*}\"" |
            grep "\"serial\":\"${pair#*:}\"" | grep -q '"usb_path":"[0-9]*-[0-9.]*"' ||
            { WHY="--list --json: no reader ${pair#*:} at ${pair%%:*}: $(cat "$DIR/out")"; return 1; }
    done
    [ "$(wc -l < "$DIR/out")" = 2 ] || { WHY="--list --json: $(cat "$DIR/out")"; return 1; }

    # Both modes: each reader has its hidraw node and its tty.
    run_pellorin 30 --list --json
    expect_code 0 || return 1
    [ "$(grep -c '"serial":"PLRVM0008"' "$DIR/out")" = 2 ] &&
        grep '"serial":"PLRVM0008"' "$DIR/out" | grep -q '"mode":"vcom"' ||
        { WHY="--list --json in both modes: $(cat "$DIR/out")"; return 1; }

    start_sim || return 1
    /usr/bin/pellorin-sim --gadget "$GADGETS/g8" --gadget-hid "$(gadget_hid_node g8)" \
        --gadget-tty "$(gadget_tty_node g8)" --record "$DIR/rec5" \
        >"$DIR/sim5.out" 2>"$DIR/sim5.err" &
    sim5=$!
    wait_until 50 test -s "$DIR/sim5.out" || { WHY="the second simulated reader did not start"; return 1; }
    lines1=$(wc -l < "$DIR/sim.err")
    run_pellorin 120 --device serial:PLRVM0008 -f "$DATA/pattern.img" -c usb
    expect_code 0 && same_file "$DATA/pattern.img" "$DIR/rec5/pattern.img" || return 1
    [ ! -e "$DIR/rec/pattern.img" ] && [ "$(wc -l < "$DIR/sim.err")" = "$lines1" ] ||
        { WHY="the reader that was not named was sent to"; return 1; }

    # A serial string that no reader has: refused before anything is opened, with the forms.
    run_pellorin 30 --device serial:PLRVM0009 -f "$DATA/pattern.img" -c usb
    expect_code 2 && grep -q 'serial:TEXT, port:PATH, node:PATH' "$DIR/err" ||
        { WHY="${WHY:-no forms named}: $(cat "$DIR/err")"; return 1; }
}

CASES="$CASES serial-choice:case_serial_choice"
