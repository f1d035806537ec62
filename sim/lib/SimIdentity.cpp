// SPDX-License-Identifier: MIT
#include <cstdio>

#include "sim/lib/SimReaderConfig.h"

// Builds the identity text: raw text goes out unchanged, otherwise zero-padded fields in fixed
// order, 30 characters while each number fits its width.
std::string SimIdentity::Text() const {
    if (m_bRawText) {
        return m_strRawText;
    }
    char szText[64];
    std::snprintf(szText, sizeof szText, "%04d%04d%04d%010lld%c%02d%c%04d", m_nAppVersion,
                  m_nBootVersion, m_nRadioVersion, static_cast<long long>(m_nSerialNumber), m_cMode,
                  m_nOemId, m_cFamily, m_nFileSystemVersion);
    return szText;
}
