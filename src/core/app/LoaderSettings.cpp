// SPDX-License-Identifier: MIT
#include "core/app/LoaderSettings.h"

#include "core/base/Messages.h"

// Maps a bit-rate index to its speed and hands status line formatting to a free function. Index 7
// gives 115200; -1 and 8 give 0.
int BitsPerSecondFromIndex(int nIndex) {
    static constexpr int kBitsPerSecond[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    if (nIndex < 0 || nIndex >= static_cast<int>(std::size(kBitsPerSecond))) {
        return 0;
    }
    return kBitsPerSecond[nIndex];
}

void LoaderSettings::FormatStatusLine(char* pBuffer, std::size_t nSize) const {
    ::FormatStatusLine(m_nConnectMode, m_readerInfo, pBuffer, nSize);
}
