// SPDX-License-Identifier: MIT
// Where the persisted settings live: named unsigned 32-bit values and named strings. Names may
// hold a '/' to group values ("Ports/COM3"). The program's store is QSettings (src/settings).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    // False when the value is missing or is not an unsigned 32-bit decimal number.
    virtual bool ReadUInt32(const std::string& strName, std::uint32_t& nValue) const = 0;
    // False when the value is missing or is not a single string.
    virtual bool ReadString(const std::string& strName, std::string& strValue) const = 0;
    // False when the store cannot be written.
    virtual bool WriteUInt32(const std::string& strName, std::uint32_t nValue) = 0;
    virtual bool WriteString(const std::string& strName, const std::string& strValue) = 0;
};

// Digits only, 0 to 4294967295; no sign, no spaces, no other base.
bool ParseUInt32Decimal(std::string_view text, std::uint32_t& nValue);
