// SPDX-License-Identifier: MIT
// Seed inputs of the packet parser fuzz target: each is a read-size byte and a stream of valid,
// damaged and partial packets. The replay test runs them; make_seed_corpus writes them out.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "unit/protocol/PacketBuilder.h"

inline std::vector<std::pair<std::string, Bytes>> PacketSeedCorpus() {
    std::vector<std::pair<std::string, Bytes>> seeds;
    const auto add = [&seeds](std::string name, std::uint8_t nReadSize, const Bytes& stream) {
        seeds.emplace_back(std::move(name), Concat({{nReadSize}, stream}));
    };
    for (std::uint8_t nType :
         {wire::kPacketType0, wire::kPacketType1, wire::kPacketType2, wire::kPacketType4}) {
        PacketSpec spec;
        spec.nType = nType;
        spec.payload = ReplyPayload('d', "OK");
        const Bytes packet = BuildPacket(spec);
        const std::string type(1, static_cast<char>(nType));
        add("type" + type, 63, packet);
        add("type" + type + "-split", 4, packet);
        add("type" + type + "-repeat", 63, Concat({packet, packet}));
        spec.bBadCrc = true;
        add("type" + type + "-badcrc", 63, BuildPacket(spec));
    }
    PacketSpec identity;
    identity.nType = wire::kPacketType2;
    identity.payload = ReplyPayload('i', "0123456789 A 3276 0100 0200 07 D 0001");
    identity.bBadInnerCrc = true;
    add("type2-badinner", 20, BuildPacket(identity));
    add("broken-prefix", 63, Concat({{0x01}, BuildPacket(PacketSpec{})}));
    add("unknown-type", 63, Concat({{0x01, 0x58, 0x52, '3'}, BuildPacket(PacketSpec{})}));
    add("overlong-header", 63, {0x01, 0x58, 0x52, '1', 0, 0, 0, 1, 5, 0, 0, 0, 0, 0xFF, 0xFF});
    add("unframed", 63, ReplyPayload('d', "OK"));
    return seeds;
}
