// SPDX-License-Identifier: MIT
// The least a writer can do on a simulated reader's terminal: begin a transfer, write the data
// blocks of a file of the given size back to back, then a command whose reply shows that the
// reader has taken in every block. Prints the data bytes written and the milliseconds from the
// first block to that reply: the rate at which the pseudo-terminal and the simulated reader
// take in data, without any pause or wait of the protocol.
//
//   pty_intake DEVICE SIZE
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/protocol/CommandFrame.h"
#include "core/protocol/WireFormat.h"

namespace {

constexpr std::size_t kBlockSize = 240;
constexpr int kReplyLimitMs = 10000;

bool WriteAll(int fd, const std::uint8_t* pData, std::size_t nCount) {
    while (nCount > 0) {
        const ssize_t n = ::write(fd, pData, nCount);
        if (n > 0) {
            pData += n;
            nCount -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        pollfd pfd{fd, POLLOUT, 0};
        ::poll(&pfd, 1, kReplyLimitMs);
    }
    return true;
}

bool SendCommand(int fd, std::uint8_t nCommand, const std::uint8_t* pPayload, std::size_t nLength,
                 std::size_t* pnWire = nullptr) {
    std::uint8_t frame[wire::kSendBufferSize];
    std::size_t nFrame = 0;
    if (!BuildCommandFrame(nCommand, pPayload, nLength, frame, &nFrame)) {
        return false;
    }
    if (pnWire != nullptr) {
        *pnWire += nFrame;
    }
    return WriteAll(fd, frame, nFrame);
}

using Clock = std::chrono::steady_clock;

// Waits for the reply's first bytes (their arrival goes to *pAt), then takes what follows them
// within 5 ms.
bool AwaitReply(int fd, Clock::time_point* pAt = nullptr) {
    std::uint8_t buffer[512];
    int nWaitMs = kReplyLimitMs;
    bool bAny = false;
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, nWaitMs) <= 0) {
            return bAny;
        }
        if (!bAny && pAt != nullptr) {
            *pAt = Clock::now();
        }
        if (::read(fd, buffer, sizeof buffer) <= 0) {
            return false;
        }
        bAny = true;
        nWaitMs = 5;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pty_intake DEVICE SIZE\n");
        return 64;
    }
    const long long nSize = std::atoll(argv[2]);
    const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || nSize <= 0) {
        std::perror(argv[1]);
        return 1;
    }
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);

    if (!SendCommand(fd, '1', nullptr, 0) || !AwaitReply(fd)) {
        std::fprintf(stderr, "pty_intake: no reply to the begin command\n");
        return 1;
    }
    const std::vector<std::uint8_t> block(kBlockSize, 0x5A);
    std::size_t nWire = 0;
    const Clock::time_point start = Clock::now();
    for (long long nLeft = nSize; nLeft > 0; nLeft -= static_cast<long long>(kBlockSize)) {
        const std::size_t nBlock = nLeft < static_cast<long long>(kBlockSize)
                                       ? static_cast<std::size_t>(nLeft)
                                       : kBlockSize;
        if (!SendCommand(fd, '2', block.data(), nBlock, &nWire)) {
            std::fprintf(stderr, "pty_intake: write failed\n");
            return 1;
        }
    }
    // 'W' is answered only once every block before it has been taken in.
    Clock::time_point end{};
    if (!SendCommand(fd, 'W', nullptr, 0) || !AwaitReply(fd, &end)) {
        std::fprintf(stderr, "pty_intake: no reply after the data\n");
        return 1;
    }
    const auto elapsed = end - start;
    std::printf("%zu %.3f\n", nWire, std::chrono::duration<double, std::milli>(elapsed).count());
    ::close(fd);
    return 0;
}
