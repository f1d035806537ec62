// SPDX-License-Identifier: MIT
#include "core/protocol/SequenceTable.h"

// Keeps each source's sequence bytes in one hash map and lends them out through callbacks. The
// getters use find, so asking about an unknown source adds no entry; only the setters grow the
// map. Accessors routes its callbacks back into these same four methods.
std::uint8_t SequenceTable::GetLow(std::uint32_t nSource) const {
    const auto it = m_slots.find(nSource);
    return it == m_slots.end() ? kLowChannelStart : it->second.nLow;
}

std::uint8_t SequenceTable::GetHigh(std::uint32_t nSource) const {
    const auto it = m_slots.find(nSource);
    return it == m_slots.end() ? kHighChannelStart : it->second.nHigh;
}

void SequenceTable::SetLow(std::uint32_t nSource, std::uint8_t nSequence) {
    m_slots[nSource].nLow = nSequence;
}

void SequenceTable::SetHigh(std::uint32_t nSource, std::uint8_t nSequence) {
    m_slots[nSource].nHigh = nSequence;
}

SequenceAccessors SequenceTable::Accessors() {
    SequenceAccessors accessors;
    // The lambdas capture nothing; the table reaches them only through pContext.
    accessors.fnGetLow = [](void* pContext, std::uint32_t nSource) {
        return static_cast<SequenceTable*>(pContext)->GetLow(nSource);
    };
    accessors.fnSetLow = [](void* pContext, std::uint32_t nSource, std::uint8_t nSequence) {
        static_cast<SequenceTable*>(pContext)->SetLow(nSource, nSequence);
    };
    accessors.fnGetHigh = [](void* pContext, std::uint32_t nSource) {
        return static_cast<SequenceTable*>(pContext)->GetHigh(nSource);
    };
    accessors.fnSetHigh = [](void* pContext, std::uint32_t nSource, std::uint8_t nSequence) {
        static_cast<SequenceTable*>(pContext)->SetHigh(nSource, nSequence);
    };
    // A raw pointer: the table must outlive the returned accessors and stay at its address while
    // they are used.
    accessors.pContext = this;
    return accessors;
}
