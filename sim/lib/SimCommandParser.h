// SPDX-License-Identifier: MIT
// The reader's command parser: turns the host's byte stream into commands. Raw form: command
// byte, length byte, payload. Packet form: lead-in EE EE EE EE, command byte, length byte,
// payload, 0x00 and two CRC bytes (CRC-16/XMODEM from 0 over command..0x00, each byte ANDed
// with 0x7F); a frame that fails its zero byte or CRC is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/lib/SimRecords.h"

struct SimParsedCommand {
    std::uint8_t nCommand = 0;
    std::vector<std::uint8_t> payload;
    SimCommandForm form = SimCommandForm::Raw;
};

// Length of the command that starts at pData, read from its own header: 0 while the header is
// not complete (fewer than 2 bytes, or a lead-in without its length byte).
std::size_t SimCommandLength(const std::uint8_t* pData, std::size_t nCount);

class CSimCommandParser {
public:
    struct Result {
        std::vector<SimParsedCommand> commands;
        int nBadFrames = 0;
        int nDroppedBytes = 0;
    };

    // Parses bytes that arrived at nNowMs. A command in progress whose last byte is more than
    // nTimeoutMs old is dropped before the new bytes are taken.
    void Feed(const std::uint8_t* pData, std::size_t nCount, std::int64_t nNowMs, int nTimeoutMs,
              Result& result);
    // Forgets a command in progress (the reader restarted).
    void Reset();

private:
    void TakeByte(std::uint8_t nByte, Result& result);
    void Complete(Result& result);

    std::vector<std::uint8_t> m_buffer;  // command byte onwards
    int m_nLeadIn = 0;                   // lead-in bytes matched, 4 = packet form
    std::int64_t m_nLastByteMs = 0;
};
