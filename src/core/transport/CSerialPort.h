// SPDX-License-Identifier: MIT
// Byte link to a reader on a serial device (RS-232 or the reader's virtual COM port), on termios.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/base/Clock.h"
#include "core/transport/SerialSettings.h"

class CSerialPort {
public:
    explicit CSerialPort(IClock& clock = SteadyClock::Instance());
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // How a port number becomes a device path; /dev/ttyS<n-1> until set.
    void SetPathForPort(std::function<std::string(int nPort)> fnPath);

    virtual bool IsQueryTrue() const { return false; }
    virtual int Write(const std::uint8_t* pData, int nCount);
    virtual int Read(std::uint8_t* pBuffer, int nCapacity);
    // A poll: 0 at once when nothing has arrived, else a Read under the stored limits (so a
    // reply that has begun to arrive is read on to its end).
    int ReadWaiting(std::uint8_t* pBuffer, int nCapacity);
    // Waits until what was written has left: the driver holds none of it any more, and the
    // bytes' time on the wire at the line's bit rate has passed since they were written, so a
    // pause after it is quiet on the line also where an adapter still holds bytes. False when
    // the driver still holds bytes their wire time plus a margin after the last write (flow
    // control holds the line: CTS dropped, the cable pulled); true on a closed port.
    // nQuietMs: then stays quiet that long after the line is free, in the same sleep.
    // fnBetweenLooks runs between the looks at the driver's queue (at least every 20 ms).
    virtual bool Flush(int nQuietMs = 0, const std::function<void()>& fnBetweenLooks = {});
    virtual void Close();
    // 0 on success, else the failing step: 1 open, 2 read state, 3 write state,
    // 4 read time limits, 5 write time limits.
    virtual int Open(int nPort, const SerialSettings& settings, std::uint32_t nReadIntervalMs,
                     std::uint32_t nReadPerByteMs, std::uint32_t nReadConstantMs,
                     std::uint32_t nWritePerByteMs, std::uint32_t nWriteConstantMs);
    virtual void Ignore(int) {}
    virtual bool SetParity(char cParity);
    virtual bool CheckParityError();

    bool IsOpen() const { return m_fd >= 0; }
    // The device hung up or vanished (POLLHUP, EIO, a read of 0 bytes): every read from then on
    // returns 0 at once, until the port is opened again.
    bool IsGone() const { return m_bGone; }
    // errno of the last failed open of the device (EACCES: no permission), 0 after success.
    int LastOpenErrno() const { return m_nLastOpenErrno; }
    // The device path of the last open, whether it succeeded or not.
    const std::string& Path() const { return m_strPath; }
    // Why the last write, read or flush failed, as the system or the port says it
    // ("Input/output error", "the line hung up"); empty when it did not fail.
    const std::string& LastFailure() const { return m_strFailure; }

private:
    enum class ReadOutcome { kDone, kFailed, kGone };
    // One read under the stored time limits; kGone when the device hung up or vanished,
    // kFailed when the read failed otherwise.
    ReadOutcome ReadWithLimits(std::uint8_t* pBuffer, int nCapacity, int& nRead);
    // A read that ends in failure: kDone when bytes arrived before it, else the failure, whose
    // reason (nErrno, or 0 for a hang-up) is kept.
    ReadOutcome Failed(int nRead, ReadOutcome failure, int nErrno);
    // The device is gone: nErrno's text, or a hang-up for 0.
    void NoteGone(int nErrno);
    // Time nBytes take on the line at its rate and character format.
    std::chrono::microseconds WireTime(std::int64_t nBytes) const;

    IClock& m_clock;
    std::function<std::string(int)> m_fnPath;
    int m_fd = -1;
    bool m_bGone = false;
    std::string m_strFailure;
    int m_nLastOpenErrno = 0;
    std::string m_strPath;
    std::uint32_t m_nReadIntervalMs = 200;
    std::uint32_t m_nReadPerByteMs = 200;
    std::uint32_t m_nReadConstantMs = 200;
    std::uint32_t m_nWritePerByteMs = 200;
    std::uint32_t m_nWriteConstantMs = 200;
    long m_nParityErrorsSeen = 0;  // the driver's parity error count at the last check
    // The line's pace, and when the bytes written so far have all left it. Like the poll
    // limits this is the device's own time, so it runs on the real clock, to the microsecond.
    int m_nBitsPerSecond = 0;
    int m_nHalfBitsPerCharacter = 20;
    std::chrono::steady_clock::time_point m_lineFreeAt{};
};
