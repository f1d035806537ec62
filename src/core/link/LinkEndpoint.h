// SPDX-License-Identifier: MIT
// A byte endpoint that takes the place of the link's transports: when a link is given one, its
// openings, writes, reads, drains and closings go to the endpoint whatever the connection mode
// names, and neither the serial port nor the HID device is touched. The plan's stand-in reader
// is one.
#pragma once

#include <cstdint>
#include <string>

// The link's serial reads: one ends this long after the last byte, and one that gets nothing
// (other than a poll) runs the port's total limit, 1 ms per byte of the 255-byte block and 1 ms.
// An endpoint in place of a serial port takes the same times.
inline constexpr int kSerialReadIntervalMs = 1;
inline constexpr int kSerialEmptyReadMs = 255 + 1;

class ILinkEndpoint {
public:
    virtual ~ILinkEndpoint() = default;

    // Opens the endpoint for a connection mode at a bit rate (0 on USB); false when there is
    // nothing to open.
    virtual bool Open(int nMode, int nBitsPerSecond) = 0;
    virtual void Close() = 0;
    // One command's bytes; false when they could not be written.
    virtual bool Write(const std::uint8_t* pData, int nCount) = 0;
    // The read after the link's wait of nWaitMs (already slept): bytes into pBuffer, 0 when
    // none came within the transport's limit. bPolling: a timed wait's reply poll.
    virtual int Read(int nWaitMs, bool bPolling, std::uint8_t* pBuffer, int nCapacity) = 0;
    // Returns once the bytes written so far have left the line.
    virtual void Drain() = 0;
};

// Sees what crosses the seam, whether the transports or an endpoint carry it, for a recording
// of the session; called on the link's thread.
class ILinkTap {
public:
    virtual ~ILinkTap() = default;

    // An opening of the transport for nMode, and whether it opened.
    virtual void Opened(int nMode, bool bOk) = 0;
    virtual void Closed() = 0;
    // The transport went away under the link (a hang-up, a vanished device).
    virtual void Removed() = 0;
    // One command's bytes, and whether they were written.
    virtual void Sent(const std::uint8_t* pData, int nCount, bool bOk) = 0;
    // Bytes that a read returned (never called for an empty read); the read began at
    // nReadFromMs on the link's clock, after the link's wait.
    virtual void Received(const std::uint8_t* pData, int nCount, std::int64_t nReadFromMs) = 0;
    // The identity text that the reader answered in a handshake.
    virtual void Identified(const std::string& strText) = 0;
};
