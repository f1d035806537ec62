// SPDX-License-Identifier: MIT
// Reads a fuzz input as a stream of small choices: bytes, bounded numbers and length-prefixed
// texts. Past the end every read gives zero or an empty text, so any input decodes. The writer
// below makes such inputs for the seeds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// A fuzz target signals a fault by aborting, which libFuzzer records as a crash.
inline void Require(bool bCondition) {
    if (!bCondition) {
        std::abort();
    }
}

// The character itself when the alphabet has it, else one of the alphabet's chosen by its value:
// inputs stay readable and every byte still counts.
inline char InAlphabet(char c, std::string_view alphabet) {
    return c != '\0' && alphabet.find(c) != std::string_view::npos
               ? c
               : alphabet[static_cast<unsigned char>(c) % alphabet.size()];
}

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* pData, std::size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    bool Empty() const { return m_nPos >= m_nSize; }

    std::uint8_t Byte() { return Empty() ? 0 : m_pData[m_nPos++]; }

    // A number in [0, nCount) from one byte.
    unsigned Choice(unsigned nCount) { return Byte() % nCount; }

    std::uint32_t Word() {
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i) {
            n = n << 8 | Byte();
        }
        return n;
    }

    // A text of up to 255 bytes: a length byte, then that many bytes (fewer at the end).
    std::string Text() {
        const std::size_t nLength = Byte();
        const std::size_t nTaken = std::min(nLength, m_nSize - std::min(m_nPos, m_nSize));
        if (nTaken == 0) {
            return {};
        }
        std::string text(reinterpret_cast<const char*>(m_pData + m_nPos), nTaken);
        m_nPos += nTaken;
        return text;
    }

private:
    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nPos = 0;
};

// Writes what FuzzInput reads, for the seed inputs.
class FuzzInputWriter {
public:
    FuzzInputWriter& Byte(std::uint8_t n) {
        m_bytes.push_back(n);
        return *this;
    }
    FuzzInputWriter& Word(std::uint32_t n) {
        for (int nShift = 24; nShift >= 0; nShift -= 8) {
            m_bytes.push_back(static_cast<std::uint8_t>(n >> nShift));
        }
        return *this;
    }
    FuzzInputWriter& Text(const std::string& text) {
        m_bytes.push_back(static_cast<std::uint8_t>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    FuzzInputWriter& Raw(const std::vector<std::uint8_t>& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};
