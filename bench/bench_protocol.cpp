// SPDX-License-Identifier: MIT
// Throughput of the wire format's receiving side: Crc16 alone, and the receiver (parser,
// validator, reply sink) fed a long stream of valid and broken packets of every type in
// 255-byte reads, as the link reads them.
#include <benchmark/benchmark.h>

#include <random>

#include "core/protocol/Crc16.h"
#include "core/protocol/ReplyReceiver.h"
#include "tests/unit/protocol/PacketBuilder.h"

namespace {

constexpr std::size_t kReadBlock = 255;

void BM_Crc16(benchmark::State& state) {
    Bytes data(static_cast<std::size_t>(state.range(0)));
    std::mt19937 rng(1);
    for (auto& b : data) {
        b = static_cast<std::uint8_t>(rng());
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Crc16(0, data.data(), data.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Crc16)->Arg(64)->Arg(4096);

// About 4 MiB of traffic: mostly valid replies of the four types with payloads up to 240
// bytes, and among them packets with a bad CRC, unknown types, broken prefixes, repeats and
// stray bytes. nScrambledShare of every 8 valid packets are of type '2'.
Bytes MixedStream(int nScrambledShare) {
    std::mt19937 rng(7);
    Bytes stream;
    std::uint8_t nSequence = 0;
    const std::uint8_t kPlain[] = {wire::kPacketType0, wire::kPacketType1, wire::kPacketType4};
    while (stream.size() < (4u << 20)) {
        PacketSpec spec;
        spec.nType =
            static_cast<int>(rng() % 8) < nScrambledShare ? wire::kPacketType2 : kPlain[rng() % 3];
        spec.nSource = rng() % 4;
        spec.nSequence = ++nSequence;
        const std::string text(rng() % 230, 'x');
        spec.payload = ReplyPayload('d', text);
        switch (rng() % 16) {
            case 0:
                spec.bBadCrc = true;
                break;
            case 1:
                stream.insert(stream.end(), {0x01, 0x58, 0x52, '3'});
                break;
            case 2:
                stream.push_back(0x01);
                break;
            case 3:
                for (int i = 0; i < 20; ++i) {
                    stream.push_back(static_cast<std::uint8_t>(0x40 + rng() % 32));
                }
                break;
            case 4:
                --nSequence;  // a repeat of the one before
                spec.nSequence = nSequence;
                break;
            default:
                break;
        }
        const Bytes packet = BuildPacket(spec);
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    return stream;
}

// Arguments: how many of every 8 valid packets are scrambled (type '2'), and whether the reply
// is cleared before every read as a receive does (which costs a 4000-byte clear per read).
void BM_ReceiverMixedStream(benchmark::State& state) {
    const Bytes stream = MixedStream(static_cast<int>(state.range(0)));
    const bool bClearEachRead = state.range(1) != 0;
    ReplyReceiver receiver;
    for (auto _ : state) {
        for (std::size_t i = 0; i < stream.size(); i += kReadBlock) {
            const std::size_t n = std::min(kReadBlock, stream.size() - i);
            if (bClearEachRead) {
                receiver.ClearReply();
            }
            receiver.Feed(stream.data() + i, n);
        }
        benchmark::DoNotOptimize(receiver.ReplyLength());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_ReceiverMixedStream)
    ->ArgNames({"scrambled_of_8", "clear"})
    ->Args({0, 0})
    ->Args({2, 0})
    ->Args({8, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ReceiverStrayBytes(benchmark::State& state) {
    Bytes noise(1u << 20);
    std::mt19937 rng(3);
    for (auto& b : noise) {
        b = static_cast<std::uint8_t>(rng());
    }
    ReplyReceiver receiver;
    for (auto _ : state) {
        receiver.Feed(noise.data(), noise.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(noise.size()));
}
BENCHMARK(BM_ReceiverStrayBytes)->Unit(benchmark::kMillisecond);

}  // namespace
