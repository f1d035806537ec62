# SPDX-License-Identifier: MIT
# A session recorded on the real hidraw path, from a reader that sends every reply twice, then
# replayed by the simulated reader in gadget mode: the same exit code and events, no divergence.
# The recording goes to the console between RECORDING lines, for the library of recordings.

case_usb_record_replay() {
    start_sim --repeat-replies 1000000 --repeat-apart || return 1
    run_pellorin 120 --json --record "$DIR/usb.jsonl" -f "$DATA/pattern.img" -c usb
    expect_code 0 || return 1
    recorded=$(grep -o '"event":"[^"]*"' "$DIR/out")
    grep -q '"event":"receive"' "$DIR/usb.jsonl" || { WHY="nothing received in the recording"; return 1; }
    stop_sim
    start_sim --replay "$DIR/usb.jsonl" || return 1
    run_pellorin 120 --json -f "$DATA/pattern.img" -c usb
    diverged=$(grep -m1 'replay diverged' "$DIR/sim.err")
    [ -z "$diverged" ] || { WHY=$diverged; return 1; }
    expect_code 0 || return 1
    [ "$(grep -o '"event":"[^"]*"' "$DIR/out")" = "$recorded" ] ||
        { WHY="the replayed run's events differ from the recorded run's"; return 1; }
    echo "RECORDING usb-repeated-replies BEGIN"
    cat "$DIR/usb.jsonl"
    echo "RECORDING usb-repeated-replies END"
}
