# SPDX-License-Identifier: MIT
# A session recorded on the real hidraw path, from a reader that sends every reply twice, then
# replayed by the simulated reader in gadget mode: the same exit code and events, no divergence.
# The recording and its events go to the console between RECORDING lines; usb-vm-test.sh puts
# them in its work folder, from where they are copied into tests/recordings. Those of the
# library are replayed against the current pellorin (they send pattern.img).

# events FILE: the types of the JSON events in FILE (progress with its phase), one a line.
events() {
    grep -o '"event":"[^"]*"\|"phase":"[^"]*"' "$1" | sed 's/"event":"//; s/"phase":"/  /; s/"$//'
}

case_usb_record_replay() {
    # The confirmation comes between two 100 ms progress ticks of the host's wait.
    start_sim --repeat-replies 1000000 --repeat-apart --store-delay 250 || return 1
    run_pellorin 120 --json --record "$DIR/usb.jsonl" -f "$DATA/pattern.img" -c usb
    expect_code 0 || return 1
    recorded=$(events "$DIR/out")
    grep -q '"event":"receive"' "$DIR/usb.jsonl" ||
        { WHY="nothing received in the recording"; return 1; }
    stop_sim
    start_sim --replay "$DIR/usb.jsonl" || return 1
    run_pellorin 120 --json -f "$DATA/pattern.img" -c usb
    diverged=$(grep -m1 'replay diverged' "$DIR/sim.err")
    [ -z "$diverged" ] || { WHY=$diverged; return 1; }
    expect_code 0 || return 1
    [ "$(events "$DIR/out")" = "$recorded" ] ||
        { WHY="the events differ: $(echo $recorded) / $(echo $(events "$DIR/out"))"; return 1; }
    echo "RECORDING usb-repeated-replies BEGIN"
    cat "$DIR/usb.jsonl"
    echo "RECORDING usb-repeated-replies END"
    echo "RECORDING usb-repeated-replies.events BEGIN"
    echo "$recorded"
    echo "RECORDING usb-repeated-replies.events END"
}

case_usb_replay_library() {
    for recording in /usbvm/recordings/usb-*.jsonl; do
        case $recording in *.events.jsonl) continue ;; esac
        session=$(basename "$recording" .jsonl)
        start_sim --replay "$recording" || return 1
        run_pellorin 120 --json -f "$DATA/pattern.img" -c usb
        stop_sim
        diverged=$(grep -m1 'replay diverged' "$DIR/sim.err")
        [ -z "$diverged" ] || { WHY="$session: $diverged"; return 1; }
        code=$(sed -n 's/.*"event":"end","code":\([0-9-]*\).*/\1/p' "$recording")
        expect_code "$code" || { WHY="$session: $WHY"; return 1; }
        [ "$(events "$DIR/out")" = "$(cat "/usbvm/recordings/$session.events.jsonl")" ] ||
            { WHY="$session: the events differ from the recorded run's"; return 1; }
        echo "  $session: exit $CODE and events as recorded"
    done
}

CASES="$CASES usb-record-replay:case_usb_record_replay usb-replay-library:case_usb_replay_library"
