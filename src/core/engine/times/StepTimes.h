// SPDX-License-Identifier: MIT
// The time an opening of the link takes when the reader answers at once, from what the protocol
// imposes: the link's read limits and the handshake's pauses. A wait that may end with an
// opening keeps this much of its time for it.
#pragma once

// How an exchange costs time on the link.
struct LinkTimes {
    int nMode = 0;           // connection mode (1 USB, 2 RS-232, 3 virtual COM)
    int nBitsPerSecond = 0;  // RS-232: the line's rate
};

// One receive that waits nWaitMs and then finds (bData) or does not find a reply.
int ReceiveMs(const LinkTimes& link, int nWaitMs, bool bData);
// The handshake of an opening (probe, three 'P', identity), and with the final 'W'.
int HandshakeMs(const LinkTimes& link, bool bFinalW);
