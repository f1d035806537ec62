// SPDX-License-Identifier: MIT
#include "core/engine/times/StepTimes.h"

#include "core/base/ConnectMode.h"
#include "core/link/HandshakeTimes.h"
#include "core/link/LinkEndpoint.h"

namespace {

constexpr int kHandshakeReplyWaitMs = handshake::kReplyWaitMs;
constexpr int kHandshakeIdentityWaitMs = handshake::kIdentityWaitMs;
constexpr int kHandshakePauseMs = handshake::kPauseMs;
constexpr int kHandshakeParameters = handshake::kParameterCommands;

bool IsSerialLine(int nMode) {
    return nMode == CONNECT_SERIAL || nMode == CONNECT_VCOM;
}

// The read after a receive's wait: its length when a reply is there, and when none is.
int DataReadMs(const LinkTimes& link) {
    return IsSerialLine(link.nMode) ? kSerialReadIntervalMs : 0;
}
int EmptyReadMs(const LinkTimes& link, int nWaitMs) {
    // A USB read's time limit is the receive's wait.
    return IsSerialLine(link.nMode) ? kSerialEmptyReadMs : nWaitMs;
}

}  // namespace

int ReceiveMs(const LinkTimes& link, int nWaitMs, bool bData) {
    return nWaitMs + (bData ? DataReadMs(link) : EmptyReadMs(link, nWaitMs));
}

int HandshakeMs(const LinkTimes& link, bool bFinalW) {
    int nMs = ReceiveMs(link, kHandshakeReplyWaitMs, true) * (1 + kHandshakeParameters) +
              kHandshakePauseMs * kHandshakeParameters +
              ReceiveMs(link, kHandshakeIdentityWaitMs, true);
    if (bFinalW) {
        nMs += kHandshakePauseMs + ReceiveMs(link, kHandshakeReplyWaitMs, true);
    }
    return nMs;
}
