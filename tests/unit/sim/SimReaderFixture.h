// SPDX-License-Identifier: MIT
// A simulated reader on a virtual clock, fed directly and drained of its due output.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/base/Clock.h"
#include "sim/lib/SimReader.h"
#include "unit/sim/SimTestDecoder.h"

class SimReaderFixture : public ::testing::Test {
protected:
    void Make(SimReaderConfig config = {}) {
        m_pReader = std::make_unique<CSimReader>(m_clock, std::move(config));
    }
    CSimReader& Reader() {
        if (!m_pReader) {
            Make();
        }
        return *m_pReader;
    }
    void Send(const std::vector<std::uint8_t>& bytes) { Reader().Feed(bytes.data(), bytes.size()); }

    // Everything due now, as one byte string.
    std::vector<std::uint8_t> Drain() {
        std::vector<std::uint8_t> out;
        while (std::optional<SimChunk> chunk = Reader().TakeDue()) {
            out.insert(out.end(), chunk->m_bytes.begin(), chunk->m_bytes.end());
        }
        return out;
    }
    // Sends a command and decodes what is due at once.
    std::optional<DecodedReply> Ask(const std::vector<std::uint8_t>& command) {
        Send(command);
        return TestDecode(Drain());
    }

    VirtualClock m_clock;
    std::unique_ptr<CSimReader> m_pReader;
};
