// SPDX-License-Identifier: MIT
#include "cli/output/OutputStream.h"

#include <cerrno>

void COutputStream::Write(std::string_view text) {
    if (m_bBroken || m_pFile == nullptr) {
        return;
    }
    // fwrite need not set errno, so an old value is cleared first and EIO stands in if none is
    // set.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), m_pFile) != text.size() ||
        std::fflush(m_pFile) != 0) {
        m_nErrno = errno != 0 ? errno : EIO;
        m_bBroken = true;
        std::clearerr(m_pFile);
    }
}
