// SPDX-License-Identifier: MIT
#include "core/app/SettingsStore.h"

// Parses decimal digits into a 64-bit total, so 4294967296 is seen to exceed the limit instead of
// wrapping to 0. nValue is written only on success.
bool ParseUInt32Decimal(std::string_view text, std::uint32_t& nValue) {
    if (text.empty()) {
        return false;
    }
    std::uint64_t nResult = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        nResult = nResult * 10 + static_cast<std::uint64_t>(c - '0');
        if (nResult > UINT32_MAX) {
            return false;
        }
    }
    nValue = static_cast<std::uint32_t>(nResult);
    return true;
}
