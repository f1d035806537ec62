// SPDX-License-Identifier: MIT
// The one record of a run: connection settings, the command-line flag, the exit code, the
// reader's identity as last read, the title, the file to download and the reader link.
#pragma once

#include <cstddef>
#include <string>

#include "core/base/Clock.h"
#include "core/base/ConnectMode.h"
#include "core/base/ReaderInfo.h"
#include "core/link/CReaderLink.h"

// Bits per second for the indices 0 to 7 of the bit-rate table; 0 outside it.
int BitsPerSecondFromIndex(int nIndex);

struct LoaderSettings {
    explicit LoaderSettings(IHidBackend& hidBackend, IClock& clock = SteadyClock::Instance())
        : m_link(hidBackend, clock) {}

    bool m_bCommandLine = false;
    int m_nConnectMode = CONNECT_USB;
    int m_nSerialPortNum = 1;
    int m_nBitsPerSecondIndex = 6;  // 57600
    int m_nVComPortNum = 1;
    bool m_bSetFactoryDefs = true;
    bool m_bFirmwareDownloaded = false;
    // A firmware file whose version the reader already reports is not sent (the run's choice,
    // never stored).
    bool m_bSkipCurrent = false;
    int m_nExitCode = 0;
    ReaderInfo m_readerInfo;
    std::string m_strTitle;
    std::string m_strFilePath;
    std::string m_strFileName;
    CReaderLink m_link;

    void FormatStatusLine(char* pBuffer, std::size_t nSize) const;
};
