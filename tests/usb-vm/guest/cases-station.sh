# SPDX-License-Identifier: MIT
# The station: started before its readers, it updates each gadget once as it is bound, one of
# them unbound mid-transfer (it is tried again when it is back). Sourced by cases.sh.

# station_port SERIAL: the USB port path of the attached reader with this serial string.
station_port() {
    env HOME="$DIR" XDG_CONFIG_HOME="$DIR/config" /usr/bin/pellorin --list -c usb |
        awk -v s="$1" '$4 == s { print $3 }'
}

station_done() { [ "$(grep -c '"outcome":"done"' "$DIR/station.jsonl" 2>/dev/null)" -ge "$1" ]; }

# start_station_sim GADGET UDC REC SERIAL OPTIONS...: a simulated reader that binds its gadget
# itself, as a reader is plugged in, and serves it from the first moment.
start_station_sim() {
    g=$1 udc=$2 rec=$3 serial=$4
    shift 4
    mkdir -p "$rec"
    /usr/bin/pellorin-sim --gadget "$GADGETS/$g" --gadget-hid "$(eval echo "\$hid_$g")" \
        --gadget-tty "$(eval echo "\$tty_$g")" --gadget-bind "$udc" --record "$rec" \
        --serial "$serial" "$@" >>"$DIR/$g.out" 2>>"$DIR/$g.err" &
    eval "sim_$g=\$!"
}

case_station() {
    spare_gadget g9 "$READER_PID" PLRVM0009 && wait_until 100 host_hidraw PLRVM0009 ||
        { WHY="${WHY:-the second reader did not appear}"; remove_spare g9; return 1; }
    udevadm settle -t 10
    station_steps
    result=$?
    [ -z "$station" ] || { kill "$station" 2>/dev/null; wait "$station"; }
    for pid in $sim_g1 $sim_g9; do
        kill "$pid" 2>/dev/null
        wait "$pid"
    done
    remove_spare g9
    return $result
}

station_steps() {
    station= sim_g1= sim_g9=
    port1=$(station_port "$SERIAL")
    port9=$(station_port PLRVM0009)
    [ -n "$port1" ] && [ -n "$port9" ] || { WHY="no port paths: '$port1' '$port9'"; return 1; }
    # The function nodes are named while the gadgets are bound.
    hid_g1=$(gadget_hid_node g1) tty_g1=$(gadget_tty_node g1)
    hid_g9=$(gadget_hid_node g9) tty_g9=$(gadget_tty_node g9)
    unbind_gadget g1
    unbind_gadget g9
    wait_until 100 node_gone && wait_until 100 eval '[ -z "$(host_hidraw PLRVM0009)" ]' ||
        { WHY="the readers did not go"; return 1; }

    env HOME="$DIR" XDG_CONFIG_HOME="$DIR/config" XDG_CACHE_HOME="$DIR/cache" \
        /usr/bin/pellorin --station -f "$DATA/pattern.img" -c usb --device "$port1" \
        --device "$port9" --journal "$DIR/station.jsonl" >"$DIR/out" 2>"$DIR/err" &
    station=$!
    usleep 500000

    # The first reader pulls its plug after three blocks, then is plugged in again.
    start_station_sim g1 "$UDC" "$DIR/rec1" 1000000001 --unplug-after-blocks 3
    wait_until 300 grep -q '"outcome":"failed"' "$DIR/station.jsonl" ||
        { WHY="no failed run of the reader pulled mid-transfer"; return 1; }
    grep -q "gadget unbound" "$DIR/g1.err" || { WHY="the first reader did not unplug"; return 1; }
    kill "$sim_g1"
    wait "$sim_g1"
    start_station_sim g1 "$UDC" "$DIR/rec1" 1000000001
    wait_until 600 station_done 1 || { WHY="the first reader was not tried again"; return 1; }

    start_station_sim g9 dummy_udc.2 "$DIR/rec9" 1000000009
    wait_until 600 station_done 2 || { WHY="the second reader was not updated"; return 1; }

    kill -INT "$station"
    wait "$station"
    CODE=$?
    station=
    note_crash
    expect_code 11 || return 1
    same_file "$DATA/pattern.img" "$DIR/rec1/pattern.img" &&
        same_file "$DATA/pattern.img" "$DIR/rec9/pattern.img" || return 1
    for id in 1000000001 1000000009; do
        [ "$(grep '"outcome":"done"' "$DIR/station.jsonl" | grep -c "\"reader_id\":$id,")" = 1 ] ||
            { WHY="reader $id is not done exactly once"; return 1; }
    done
    [ "$(grep -c '"outcome":"failed"' "$DIR/station.jsonl")" = 1 ] ||
        { WHY="not one failed run: $(cat "$DIR/station.jsonl")"; return 1; }
    grep '"outcome":"failed"' "$DIR/station.jsonl" | grep -q "\"port\":\"$port1\"" ||
        { WHY="the failed run is not the first reader's"; return 1; }
}

CASES="$CASES station:case_station"
