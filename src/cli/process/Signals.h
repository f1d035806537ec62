// SPDX-License-Identifier: MIT
// Signals of a terminal run. SIGINT, SIGTERM, SIGHUP (the terminal went away) and SIGQUIT ask
// the run to cancel, as the wizard's Cancel does; a second one ends the process at once, after
// it has lifted the exclusive flag of every serial port it holds (which would otherwise keep
// other users out while another descriptor of the port stays open). SIGPIPE is ignored, so that
// a closed pipe fails a write instead of killing a transfer.
#pragma once

// bEndLineOnStdout: the second signal ends the line on stdout first (a progress bar is drawn
// there); false keeps stdout to what the run wrote (JSON Lines).
void InstallRunSignals(bool bEndLineOnStdout);

// The signal that asked to cancel, 0 while none came.
int CancelSignal();

// Notes every change of the terminal's size (SIGWINCH) for TakeWindowResize. The handler only
// sets a flag, and restarts the calls it interrupts.
void WatchWindowSize();
// True once after one or more changes of the terminal's size.
bool TakeWindowResize();
