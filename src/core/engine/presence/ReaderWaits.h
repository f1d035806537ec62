// SPDX-License-Identifier: MIT
// Waits that end when the reader is there: a reboot or reformat wait that ends once the reader
// is back and answers, and the wait for a reader to appear before a run's first opening.
#pragma once

#include <functional>

#include "core/base/ReaderStatus.h"
#include "core/engine/presence/ReaderPresence.h"
#include "core/link/CReaderLink.h"
#include "core/link/Progress.h"

// A reboot or reformat wait of nSeconds like the link's timed wait (100 ticks, one progress
// report each, no reply polled) that ends early: about every kReturnPollMs it asks the watch,
// and when the reader may be back it opens the link again (handshake with the final 'W', so
// the identity is read) and ends the wait as soon as that succeeds; the link is then open as
// after the reconnect. An opening that the reader does not answer is closed and the wait goes
// on; none is begun when it could not end before the wait does, so the fixed length stays the
// bound. The run's status changes only on cancel (RS_CANCELLED). Returns false on cancel.
bool WaitUntilReaderBack(CReaderLink& link, ReaderStatus& status, int nSeconds, void* pContext,
                         int nPhase, ProgressCallback fnCallback, IReaderReturnWatch& watch);

// Whether the reader that the link opens in this mode and port is there now: USB and virtual
// COM, its node (ReaderNodePresent); RS-232, the port opens and the reader answers the handshake
// (the link is closed again afterwards, the run opens it as usual).
std::function<bool()> ReaderPresenceCheck(CReaderLink& link, int nMode, int nPort,
                                          int nBitsPerSecond);

inline constexpr int kPresencePollMs = 100;

// Waits up to nSeconds for fnPresent to answer true, asking every kPresencePollMs; fnCountdown
// gets the whole seconds left each time that number changes. True when the reader is there.
bool WaitForReader(IClock& clock, int nSeconds, const std::function<bool()>& fnPresent,
                   const std::function<void(int nSecondsLeft)>& fnCountdown);
