// SPDX-License-Identifier: MIT
// The last low-channel and high-channel sequence byte of every source that has sent a checked
// packet of type '1', '2' or '4'. Entries are made by the first store and never removed.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/protocol/SequenceAccessors.h"

class SequenceTable {
public:
    // A source not in the table answers its channel's start value.
    std::uint8_t GetLow(std::uint32_t nSource) const;
    std::uint8_t GetHigh(std::uint32_t nSource) const;
    // Store one slot and leave the other (at its start value for a new source).
    void SetLow(std::uint32_t nSource, std::uint8_t nSequence);
    void SetHigh(std::uint32_t nSource, std::uint8_t nSequence);

    std::size_t Size() const { return m_slots.size(); }

    // The four accessors in the parser's form, bound to this table.
    SequenceAccessors Accessors();

private:
    struct Slots {
        std::uint8_t nLow = kLowChannelStart;
        std::uint8_t nHigh = kHighChannelStart;
    };
    std::unordered_map<std::uint32_t, Slots> m_slots;
};
