// SPDX-License-Identifier: MIT
// The reader's identity. All zero means that no identity is known.
#pragma once

#include <cstdint>

struct ReaderInfo {
    int m_nAppVersion = 0;
    int m_nBootVersion = 0;
    int m_nRadioVersion = 0;
    // Ten decimal digits: up to 9999999999, which does not fit 32 bits.
    std::int64_t m_nSerialNumber = 0;
    bool m_bAppMode = false;
    int m_nOemId = 0;
    bool m_bSecondFamily = false;
    int m_nFileSystemVersion = 0;
    // The reader answered the handshake's probe in packet form (only in the link's own copy).
    bool m_bPacketMode = false;

    bool operator==(const ReaderInfo&) const = default;
};
