// SPDX-License-Identifier: MIT
#include "core/protocol/ReplyReceiver.h"

#include "core/protocol/OnParsedBytes.h"
#include "core/protocol/PacketParser.h"
#include "core/protocol/ReplyBuffer.h"
#include "core/protocol/SequenceTable.h"
#include "core/protocol/ValidatePacket.h"
#include "core/protocol/WireFormat.h"

// Joins parser, sequence memories and reply: bytes given to Feed pass through the parser to
// OnParsedBytes, which fills the reply the getters read. PacketComplete stays true until
// ClearReply, so clear before waiting for another packet. SetReply does not raise that flag.
struct ReplyReceiver::State {
    std::uint8_t m_assembly[wire::kAssemblyBufferSize] = {};
    PacketParser m_parser;
    SequenceTable m_sequences;
    Type0Sequence m_type0;
    ReplyBuffer m_reply;
    ParsedBytesTarget m_target;
};

ReplyReceiver::ReplyReceiver() : m_pState(std::make_unique<State>()) {
    State& s = *m_pState;
    // These pointers lead into the same heap-allocated State, so they hold for the receiver's
    // whole life.
    s.m_target = {&s.m_parser, &s.m_type0, &s.m_reply};
    s.m_parser.Init(s.m_assembly, sizeof s.m_assembly, &OnParsedBytes, &s.m_target,
                    s.m_sequences.Accessors());
}

// Defined here because unique_ptr needs the complete State to delete it.
ReplyReceiver::~ReplyReceiver() = default;

void ReplyReceiver::Feed(const std::uint8_t* pData, std::size_t nCount) {
    m_pState->m_parser.Feed(pData, nCount);
}

void ReplyReceiver::ClearReply() {
    m_pState->m_reply.Clear();
}

void ReplyReceiver::SetReply(const std::uint8_t* pData, std::size_t nCount) {
    m_pState->m_reply.Set(pData, nCount);
}

const std::uint8_t* ReplyReceiver::ReplyData() const {
    return m_pState->m_reply.m_data;
}

std::size_t ReplyReceiver::ReplyLength() const {
    return m_pState->m_reply.m_nLength;
}

bool ReplyReceiver::PacketComplete() const {
    return m_pState->m_reply.m_bPacketComplete;
}
