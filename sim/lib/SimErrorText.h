// SPDX-License-Identifier: MIT
// Reasons for the servers' failures, in the "what: why" form of their error lines.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

inline std::string SimErrnoText(const std::string& strWhat) {
    return strWhat + ": " + std::strerror(errno);
}

inline void SimSetError(std::string* pError, std::string strText) {
    if (pError != nullptr) {
        *pError = std::move(strText);
    }
}
