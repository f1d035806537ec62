// SPDX-License-Identifier: MIT
// Signals of a terminal run. SIGINT and SIGTERM ask the run to cancel, as the wizard's Cancel
// does; a second one ends the process at once. SIGPIPE is ignored, so that a closed pipe fails
// a write instead of killing a transfer.
#pragma once

void InstallRunSignals();

// The signal that asked to cancel, 0 while none came.
int CancelSignal();
