# SPDX-License-Identifier: MIT
# Two readers with the same IDs (the set-up of case_many_readers), both rebooting after their
# firmware: with --all --fast-reconnect each job's reboot wait ends when its own reader is back,
# found again by its port path and serial (the wait's progress stops short of its last tick),
# and each summary is its own reader's.
case_many_readers_fast_reconnect() {
    TWO_READER_STEPS=fast_reconnect_steps
    case_many_readers
    result=$?
    TWO_READER_STEPS=
    return $result
}

fast_reconnect_steps() {
    wait_until 50 test -s "$DIR/sim4.out" || { WHY="the second simulated reader did not start"; return 1; }
    run_pellorin 200 --all --fast-reconnect --json -f "$DATA/app.adl" -c usb
    expect_code 0 && same_file "$DATA/app.adl" "$DIR/rec/end-3.bin" &&
        same_file "$DATA/app.adl" "$DIR/rec4/end-3.bin" || return 1
    ports=$(grep '"event":"summary"' "$DIR/out" | sed 's/.*"usb_path":"\([^"]*\)".*/\1/')
    [ "$(echo "$ports" | wc -l)" = 2 ] || { WHY="not two summaries: $(echo $ports)"; return 1; }
    for port in $ports; do
        ticks=$(grep '"event":"progress"' "$DIR/out" | grep "\"usb_path\":\"$port\"" |
            grep '"phase":"rebooting"' | sed 's/.*"current":\([0-9]*\).*/\1/' | grep -v '^100$')
        last=$(echo "$ticks" | tail -n 1)
        [ -n "$last" ] && [ "$last" -lt 90 ] ||
            { WHY="the reboot wait of $port ran on: $(echo $ticks)"; return 1; }
    done
    ids=$(grep '"event":"summary"' "$DIR/out" | sed 's/.*"reader_id":\([0-9]*\).*/\1/' | sort |
        tr '\n' ' ')
    [ "$ids" = "1000000001 1000000004 " ] || { WHY="the summaries name readers $ids"; return 1; }
}
