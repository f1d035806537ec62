// SPDX-License-Identifier: MIT
// Fuzz target for the firmware header's normalise and parse. The first 14 input bytes are the
// header characters (zero bytes pad a shorter input), in an exactly-sized heap block so that
// any access past them is caught. Every field must stay within what its width can hold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/engine/rules/FirmwareHeader.h"

namespace {

constexpr std::size_t kHeaderSize = 14;

void Require(bool bCondition) {
    if (!bCondition) {
        std::abort();
    }
}

// A decimal field of nWidth characters, a sign included.
bool FitsWidth(int nValue, int nWidth) {
    int nLimit = 1;
    for (int i = 0; i < nWidth; ++i) {
        nLimit *= 10;
    }
    return nValue < nLimit && nValue > -nLimit / 10;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const auto pChars = std::make_unique<char[]>(kHeaderSize);
    std::copy_n(pData, nSize < kHeaderSize ? nSize : kHeaderSize, pChars.get());
    const auto& szChars = *reinterpret_cast<const char(*)[kHeaderSize]>(pChars.get());

    const FirmwareHeader header = ParseFirmwareHeader(szChars);
    Require(FitsWidth(header.m_nVersion, 4) && FitsWidth(header.m_nMinBootVersion, 4) &&
            FitsWidth(header.m_nOemId, 2) && FitsWidth(header.m_nFileSystemVersion, 4));
    return 0;
}
