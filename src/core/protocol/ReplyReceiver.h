// SPDX-License-Identifier: MIT
// The receiving side of the wire format in one object: the packet parser with its 4000-byte
// assembly buffer, the sequence memories (type '0' and SequenceTable) and the reply (buffer,
// length, packet-complete flag). The program has one, owned by its one reader link; nothing in
// it is ever reset, so a packet in progress and the sequence memories survive every receive,
// close and reopen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ReplyReceiver {
public:
    ReplyReceiver();
    ~ReplyReceiver();
    ReplyReceiver(const ReplyReceiver&) = delete;
    ReplyReceiver& operator=(const ReplyReceiver&) = delete;

    // Runs received bytes through the parser; accepted packets with a reply fill the reply.
    void Feed(const std::uint8_t* pData, std::size_t nCount);

    // Clears the whole reply buffer, the reply length and the packet-complete flag.
    void ClearReply();
    // Puts a reply (type byte and text) at the start of the reply buffer, cut to its size.
    void SetReply(const std::uint8_t* pData, std::size_t nCount);

    const std::uint8_t* ReplyData() const;
    std::size_t ReplyLength() const;
    bool PacketComplete() const;

private:
    struct State;
    std::unique_ptr<State> m_pState;
};
