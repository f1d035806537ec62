// SPDX-License-Identifier: MIT
// The outcome of a reader operation; one record travels through all steps of one user action.
#pragma once

#include <string>

#include "core/base/StatusCodes.h"

struct ReaderStatus {
    static constexpr int kTextSize = 255;  // holds at most 253 characters and a terminator

    int m_nCode = RS_OK;
    int m_nValue = 0;  // command character, storing time or reboot argument
    char m_cExpectedType = 0;
    char m_cResponseType = 0;
    char m_szText[kTextSize] = {};
    // What the engine knows about a failure beyond its code, for the line after the message
    // ("/tmp/a.img: the file changed while it was sent"); empty when it knows nothing more.
    std::string m_strDetail;
};
