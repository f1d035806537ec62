// SPDX-License-Identifier: MIT
// What a simulated reader received, as tests read it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SimCommandForm { Raw, Packet };

struct SimCommandRecord {
    std::uint8_t m_nCommand = 0;
    std::vector<std::uint8_t> m_payload;
    SimCommandForm m_form = SimCommandForm::Raw;
    std::int64_t m_nTimeMs = 0;  // clock time of arrival
    // False when the reader ignored it (rebooting or unplugged).
    bool m_bHandled = true;
};

// A file reassembled from the data blocks between '1' and an end command.
struct SimFileRecord {
    // The name sent with '5', or the end command as a one-character text ("3", "5", "8", ...).
    std::string m_strName;
    bool m_bNamed = false;
    std::uint8_t m_nEndCommand = 0;
    std::vector<std::uint8_t> m_data;  // empty when the reader keeps no records
    std::size_t m_nSize = 0;           // bytes received, kept or not
    int m_nBlocks = 0;
    std::int64_t m_nTimeMs = 0;  // arrival of the end command
};

struct SimCounters {
    int m_nCommands = 0;  // complete commands, handled or not
    int m_nRawCommands = 0;
    int m_nPacketCommands = 0;
    int m_nBadFrames = 0;        // packet frames dropped for their CRC or their zero byte
    int m_nDroppedBytes = 0;     // bytes of timed-out partial commands
    int m_nIgnoredCommands = 0;  // arrived while rebooting or unplugged
    int m_nReplies = 0;          // replies queued, repeats not counted
    int m_nDataBlocks = 0;
    int m_nFiles = 0;
    int m_nReboots = 0;
};
