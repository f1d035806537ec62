// SPDX-License-Identifier: MIT
// Fuzz target for the receiving side of the wire format. The first input byte chooses the read
// size; the rest is the received stream. It runs through a receiver (as the link feeds it),
// through a parser with a small exactly-sized buffer, and straight into the validator as one
// stored packet of any length, so every path sees arbitrary lengths and contents.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/protocol/PacketParser.h"
#include "core/protocol/ReplyReceiver.h"
#include "core/protocol/SequenceTable.h"
#include "core/protocol/ValidatePacket.h"
#include "core/protocol/WireFormat.h"

namespace {

void Require(bool bCondition) {
    if (!bCondition) {
        std::abort();
    }
}

struct SmallParser {
    std::vector<std::uint8_t> buffer;
    std::size_t nSize = 0;

    static void Sink(void* pContext, std::uint8_t* pData, std::size_t nCount, bool bIsPacket) {
        const auto& self = *static_cast<SmallParser*>(pContext);
        Require(nCount > 0);
        Require(bIsPacket ? nCount <= self.nSize : nCount <= sizeof wire::kSync);
        volatile std::uint8_t nSum = 0;
        for (std::size_t i = 0; i < nCount; ++i) {
            nSum = static_cast<std::uint8_t>(nSum + pData[i]);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0) {
        return 0;
    }
    const std::size_t nChunk = pData[0] % 64 + 1;
    const std::uint8_t* pStream = pData + 1;
    const std::size_t nStream = nSize - 1;

    ReplyReceiver receiver;
    for (std::size_t i = 0; i < nStream; i += nChunk) {
        receiver.ClearReply();
        const std::size_t nTake = nStream - i < nChunk ? nStream - i : nChunk;
        receiver.Feed(pStream + i, nTake);
        Require(receiver.ReplyLength() <= wire::kReplyBufferSize);
        Require(receiver.ReplyLength() == 0 || receiver.PacketComplete());
    }

    // A parser whose buffer ends exactly where the sanitizer would see an overrun.
    SmallParser small;
    small.nSize = pData[0] % 40 + 1;
    small.buffer.resize(small.nSize);
    PacketParser parser;
    SequenceTable table;
    parser.Init(small.buffer.data(), small.nSize, &SmallParser::Sink, &small, table.Accessors());
    parser.Feed(pStream, nStream);

    std::vector<std::uint8_t> packet(pStream, pStream + nStream);
    Type0Sequence type0;
    PacketPayload payload;
    if (ValidatePacket(packet.data(), packet.size(), parser, type0, payload)) {
        Require(payload.nOffset + payload.nLength <= packet.size());
    }
    return 0;
}
