// SPDX-License-Identifier: MIT
// CSerialPort on termios. The device is opened non-blocking and every time limit is our own
// deadline around poll(); the five limits keep the meaning of the classic COM-port time limits.
#include "core/transport/CSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "core/base/ConnectMode.h"
#include "core/transport/PortPaths.h"
#include "core/transport/SerialDeadline.h"
#include "core/transport/SerialLine.h"

namespace {

// Pause after a failed read, so that a failing device cannot make the caller spin.
constexpr int kFailedReadPauseMs = 1000;
// How long a flush waits beyond the wire time of what was written before it gives up on bytes
// the driver still holds, and how often it looks in the meantime at most.
constexpr std::chrono::milliseconds kFlushMargin(2000);
constexpr std::chrono::milliseconds kFlushLookEvery(20);

// A device that is gone or broken: poll reports it, or read/write fails for good.
bool IsHangup(short nRevents) {
    return (nRevents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Read errors that mean the device itself is gone (unplugged, hung up), not a passing fault.
bool IsGoneErrno(int nErrno) {
    return nErrno == EIO || nErrno == ENXIO || nErrno == ENODEV || nErrno == EBADF;
}

}  // namespace

CSerialPort::CSerialPort(IClock& clock)
    : m_clock(clock), m_fnPath([](int nPort) { return DefaultPortPath(CONNECT_SERIAL, nPort); }) {}

CSerialPort::~CSerialPort() {
    Close();
}

void CSerialPort::SetPathForPort(std::function<std::string(int nPort)> fnPath) {
    m_fnPath = std::move(fnPath);
}

int CSerialPort::Open(int nPort, const SerialSettings& settings, std::uint32_t nReadIntervalMs,
                      std::uint32_t nReadPerByteMs, std::uint32_t nReadConstantMs,
                      std::uint32_t nWritePerByteMs, std::uint32_t nWriteConstantMs) {
    Close();

    // Step 1: open the device for reading and writing, without becoming its controlling
    // terminal, and exclusively. TIOCEXCL refuses later opens by other users; root passes
    // it, so an advisory flock on the open file stops a second CSerialPort (or any other
    // program that locks its ports the same way) also when running as root.
    m_strPath = m_fnPath ? m_fnPath(nPort) : std::string();
    const std::string& strPath = m_strPath;
    const int fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_nLastOpenErrno = errno;
        return 1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_nLastOpenErrno = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return 1;
    }
    // Not a terminal answers ENOTTY here; step 2 then fails on it.
    ::ioctl(fd, TIOCEXCL);
    m_fd = fd;
    m_bGone = false;
    m_strFailure.clear();
    m_nLastOpenErrno = 0;
    m_nParityErrorsSeen = ReadParityErrorCount(m_fd);

    // Step 2: the line's current state.
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) {
        return 2;
    }

    // Step 3: the line settings, then the modem lines.
    if (!ApplyLineSettings(tio, settings) || !WriteLineState(m_fd, tio) ||
        !SetModemLines(m_fd, settings.bDtrRts)) {
        return 3;
    }
    m_nBitsPerSecond = settings.nBitsPerSecond;
    m_nHalfBitsPerCharacter = HalfBitsPerCharacter(tio);
    m_lineFreeAt = {};

    // Steps 4 and 5 set the read and the write time limits. Here they are our own deadlines,
    // kept in the object, so once the line state could be read and written they cannot fail.
    m_nReadIntervalMs = nReadIntervalMs;
    m_nReadPerByteMs = nReadPerByteMs;
    m_nReadConstantMs = nReadConstantMs;
    m_nWritePerByteMs = nWritePerByteMs;
    m_nWriteConstantMs = nWriteConstantMs;
    return 0;
}

void CSerialPort::Close() {
    if (m_fd < 0) {
        return;
    }
    // Lift the exclusive flag, which otherwise outlives us while another descriptor of the
    // device stays open (the flock goes with the descriptor).
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    m_bGone = false;
}

int CSerialPort::Write(const std::uint8_t* pData, int nCount) {
    m_strFailure.clear();
    if (m_fd < 0 || pData == nullptr || nCount <= 0) {
        return 0;
    }
    const SerialDeadline deadline =
        SerialDeadline::Total(m_nWritePerByteMs, m_nWriteConstantMs, nCount);
    int nWritten = 0;
    while (nWritten < nCount) {
        // Only a write tried after the limit has passed can fail for the limit: a thread kept
        // off the processor past it looks at the line once more first.
        const bool bTriedAfterLimit = deadline.Passed();
        const ssize_t n = ::write(m_fd, pData + nWritten, static_cast<size_t>(nCount - nWritten));
        if (n > 0) {
            nWritten += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // EIO and the like: the device is gone; anything else fails this write only.
            if (IsGoneErrno(errno)) {
                NoteGone(errno);
            } else {
                m_strFailure = std::strerror(errno);
            }
            break;
        }
        if (bTriedAfterLimit) {
            m_strFailure = std::to_string(nCount - nWritten) + " of " + std::to_string(nCount) +
                           " bytes not taken within the write time limit";
            break;
        }
        if (deadline.Passed()) {
            continue;
        }
        pollfd pfd{m_fd, POLLOUT, 0};
        const int r = ::poll(&pfd, 1, deadline.PollTimeoutMs());
        if (r < 0 && errno != EINTR) {
            m_strFailure = std::strerror(errno);
            break;
        }
        if (r > 0 && IsHangup(pfd.revents)) {
            NoteGone(0);
            break;
        }
    }
    if (nWritten > 0) {
        // The bytes follow whatever is still on the line, or start now on a quiet line.
        m_lineFreeAt =
            std::max(m_lineFreeAt, std::chrono::steady_clock::now()) + WireTime(nWritten);
    }
    return nWritten;
}

std::chrono::microseconds CSerialPort::WireTime(std::int64_t nBytes) const {
    if (m_nBitsPerSecond <= 0) {
        return std::chrono::microseconds(0);
    }
    const std::int64_t nHalfBits = nBytes * m_nHalfBitsPerCharacter;
    const std::int64_t nHalfBitsPerSecond = 2 * std::int64_t{m_nBitsPerSecond};
    return std::chrono::microseconds((nHalfBits * 1'000'000 + nHalfBitsPerSecond - 1) /
                                     nHalfBitsPerSecond);
}

void CSerialPort::NoteGone(int nErrno) {
    m_bGone = true;
    m_strFailure = nErrno != 0 ? std::strerror(nErrno) : "the line hung up";
}

int CSerialPort::Read(std::uint8_t* pBuffer, int nCapacity) {
    if (m_fd < 0) {
        return 0;
    }
    if (pBuffer == nullptr || nCapacity <= 0) {
        return 0;
    }
    // A gone device never comes back on this descriptor: no pause, nothing to wait for.
    if (m_bGone) {
        return 0;
    }
    m_strFailure.clear();
    int nRead = 0;
    const ReadOutcome outcome = ReadWithLimits(pBuffer, nCapacity, nRead);
    if (outcome == ReadOutcome::kGone) {
        return 0;
    }
    if (outcome == ReadOutcome::kFailed) {
        m_clock.Sleep(kFailedReadPauseMs);
        ::tcflush(m_fd, TCIFLUSH);
        return 0;
    }
    return nRead;
}

int CSerialPort::ReadWaiting(std::uint8_t* pBuffer, int nCapacity) {
    if (m_fd < 0 || m_bGone) {
        return 0;
    }
    m_strFailure.clear();
    pollfd pfd{m_fd, POLLIN, 0};
    if (::poll(&pfd, 1, 0) == 0) {
        return 0;
    }
    return Read(pBuffer, nCapacity);
}

// Bytes that arrived before the device failed are a good read; the failure shows on the
// next read, which then finds nothing.
CSerialPort::ReadOutcome CSerialPort::Failed(int nRead, ReadOutcome failure, int nErrno) {
    if (nRead > 0) {
        return ReadOutcome::kDone;
    }
    if (failure == ReadOutcome::kGone) {
        NoteGone(nErrno);
    } else {
        m_strFailure = std::strerror(nErrno);
    }
    return failure;
}

CSerialPort::ReadOutcome CSerialPort::ReadWithLimits(std::uint8_t* pBuffer, int nCapacity,
                                                     int& nRead) {
    // No interval limit and no total limit: hand out what is there and return at once.
    const bool bNoWait = m_nReadIntervalMs == 0 && m_nReadPerByteMs == 0 && m_nReadConstantMs == 0;
    const SerialDeadline total =
        SerialDeadline::Total(m_nReadPerByteMs, m_nReadConstantMs, nCapacity);
    SerialDeadline interval = SerialDeadline::Never();
    while (nRead < nCapacity) {
        const ssize_t n = ::read(m_fd, pBuffer + nRead, static_cast<size_t>(nCapacity - nRead));
        if (n > 0) {
            nRead += static_cast<int>(n);
            if (m_nReadIntervalMs != 0) {
                interval = SerialDeadline::After(m_nReadIntervalMs);
            }
            continue;
        }
        if (n == 0) {
            // A raw terminal never reads 0 bytes while open: it hung up.
            return Failed(nRead, ReadOutcome::kGone, 0);
        }
        if (errno != EAGAIN && errno != EINTR) {
            return Failed(nRead, IsGoneErrno(errno) ? ReadOutcome::kGone : ReadOutcome::kFailed,
                          errno);
        }
        if (bNoWait || total.Passed() || interval.Passed()) {
            return ReadOutcome::kDone;
        }
        pollfd pfd{m_fd, POLLIN, 0};
        const int r = ::poll(&pfd, 1, SerialDeadline::Earlier(total, interval).PollTimeoutMs());
        if (r < 0 && errno != EINTR) {
            return Failed(nRead, ReadOutcome::kFailed, errno);
        }
        // Data waiting with the hang-up is still read first.
        if (r > 0 && IsHangup(pfd.revents) && (pfd.revents & POLLIN) == 0) {
            return Failed(nRead, ReadOutcome::kGone, 0);
        }
    }
    return ReadOutcome::kDone;
}

// tcdrain would wait without end for bytes that flow control holds back, so the driver's queue
// is looked at instead, until the bytes' wire time plus a margin has passed.
bool CSerialPort::Flush(int nQuietMs, const std::function<void()>& fnBetweenLooks) {
    if (m_fd < 0) {
        m_clock.Sleep(nQuietMs);
        return true;
    }
    m_strFailure.clear();
    const auto start = std::chrono::steady_clock::now();
    const auto giveUpAt = std::max(m_lineFreeAt, start) + kFlushMargin;
    for (int nQueued = OutputQueueLength(m_fd); nQueued > 0; nQueued = OutputQueueLength(m_fd)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUpAt) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
            m_strFailure = std::to_string(nQueued) + " bytes still waiting to go out after " +
                           std::to_string(waited.count()) + " ms";
            return false;
        }
        using Duration = std::chrono::steady_clock::duration;
        const Duration pause =
            std::min<Duration>({WireTime(nQueued), kFlushLookEvery, giveUpAt - now});
        std::this_thread::sleep_for(std::max<Duration>(pause, std::chrono::milliseconds(1)));
        if (fnBetweenLooks) {
            fnBetweenLooks();
        }
    }
    // The quiet time counts from the later of the bytes' wire time and the moment the driver
    // was seen empty.
    m_clock.SleepPast(std::max(m_lineFreeAt, std::chrono::steady_clock::now()), nQuietMs);
    return true;
}

bool CSerialPort::SetParity(char cParity) {
    if (m_fd < 0) {
        return false;
    }
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) {
        return false;
    }
    ApplyParity(tio, cParity);
    return WriteLineState(m_fd, tio);
}

bool CSerialPort::CheckParityError() {
    if (m_fd < 0) {
        return false;
    }
    // The driver's parity error counter; a device without one (a pseudo-terminal) never
    // reports parity errors.
    const long nCount = ReadParityErrorCount(m_fd);
    const bool bNew = nCount > m_nParityErrorsSeen;
    m_nParityErrorsSeen = nCount;
    return bNew;
}
