// SPDX-License-Identifier: MIT
// Transfers, confirmation delays and reboots of the simulated reader, on the virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "unit/sim/SimReaderFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives whole file transfers into the simulated reader and checks the recorded file, the time of
// the confirmation and the reboot that may follow. Transfer opens with '1', sends the blocks and
// leaves the reply to the end command undrained, so that each test can time it. Taking that
// confirmation is what starts a due reboot, which makes the order of Drain, WaitReply and clock
// steps matter. Time moves only when a test advances the virtual clock, so the limits are checked
// to the millisecond.
class SimReaderTransfer : public SimReaderFixture {
protected:
    // Begin, data blocks of up to 240 bytes, then the end command (packet form throughout).
    void Transfer(const Bytes& data, std::uint8_t nEnd, const Bytes& endPayload = {}) {
        // A failed ASSERT leaves only this helper, not the calling test, and it needs a function
        // that returns void.
        ASSERT_TRUE(Ask(TestPacketCommand('1')));
        for (std::size_t nAt = 0; nAt < data.size(); nAt += 240) {
            // Cuts the last block to what is left: 241 bytes go out as 240 and 1. Empty data sends
            // no block at all.
            const std::size_t nEnd240 = std::min(data.size(), nAt + 240);
            Send(TestPacketCommand('2', Bytes(data.begin() + nAt, data.begin() + nEnd240)));
        }
        EXPECT_TRUE(Drain().empty()) << "data blocks get no reply";
        Send(TestPacketCommand(nEnd, endPayload));
    }
    // The first reply due within nMs of now, and when it came.
    std::optional<DecodedReply> WaitReply(int nMs, std::int64_t* pAt = nullptr) {
        // Looks at 0 to nMs inclusive, so a reply due exactly at nMs is still found. Without one
        // the clock ends up nMs + 1 further on.
        for (int i = 0; i <= nMs; ++i) {
            const Bytes out = Drain();
            if (!out.empty()) {
                if (pAt != nullptr) {
                    *pAt = m_clock.NowMs();
                }
                // Output that does not decode also gives an empty result, but the time has been
                // stored by then.
                return TestDecode(out);
            }
            m_clock.Advance(1);
        }
        return std::nullopt;
    }

    // Fills the bytes with 3, 10, 17 and so on, modulo 256. A step of 240 bytes shifts the value
    // by 144, so neighbouring blocks differ and a swapped or repeated block would show.
    static Bytes Pattern(std::size_t n) {
        Bytes data(n);
        for (std::size_t i = 0; i < n; ++i) {
            data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        return data;
    }
};

TEST_F(SimReaderTransfer, PlainFileIsReassembledUnderItsNameAndStored) {
    const Bytes data = Pattern(1234);
    const std::int64_t nStart = m_clock.NowMs();
    Transfer(data, '5', {'l', 'o', 'g', 'o', '.', 'i', 'm', 'g', 0});
    // The file is on record as soon as the end command arrives, before the confirmation is due.
    // The closing zero of the payload is not part of the name.
    const std::optional<SimFileRecord> file = Reader().File("logo.img");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->m_data, data);
    // Five blocks of 240 make 1200 bytes, and the sixth carries the last 34.
    EXPECT_EQ(file->m_nBlocks, 6);
    EXPECT_TRUE(file->m_bNamed);
    std::int64_t nAt = 0;
    const std::optional<DecodedReply> reply = WaitReply(1000, &nAt);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cType, 'd');
    EXPECT_EQ(nAt - nStart, 200);  // the default store delay
    // The confirmation has been taken, so a reboot would have begun by now.
    m_clock.Advance(10);
    EXPECT_EQ(Reader().Presence(), SimPresence::Present) << "a plain file needs no restart";
}

TEST_F(SimReaderTransfer, NamelessFilesAreRecordedByTheirEndCommand) {
    for (std::uint8_t nEnd : {'3', '4', '6', '8', '5'}) {
        SimReaderConfig config;
        // With both confirmations held back no reboot gets in the way, and the record must exist
        // all the same.
        config.m_nInstallDelayMs = kSimNever;
        config.m_nStoreDelayMs = kSimNever;
        Make(config);
        Transfer(Pattern(241), nEnd);
        const std::vector<SimFileRecord> files = Reader().Files();
        ASSERT_EQ(files.size(), 1u);
        // Without a name in the payload, the character of the end command serves as the name.
        EXPECT_EQ(files[0].m_strName, std::string(1, static_cast<char>(nEnd)));
        EXPECT_FALSE(files[0].m_bNamed);
        EXPECT_EQ(files[0].m_data.size(), 241u);
        EXPECT_EQ(files[0].m_nBlocks, 2);
    }
}

TEST_F(SimReaderTransfer, FirmwareIsConfirmedAfterTheInstallDelayThenTheReaderReboots) {
    SimReaderConfig config;
    config.m_nInstallDelayMs = 12000;
    config.m_bIdentityAfterReboot = true;
    config.m_identityAfterReboot.m_nAppVersion = 320;
    const std::string strNext = config.m_identityAfterReboot.Text();
    Make(config);
    // Transfer does not advance the clock, so this is also the time of the end command.
    const std::int64_t nEnd = m_clock.NowMs();
    Transfer(Pattern(500), '3');
    m_clock.Advance(11999);
    EXPECT_TRUE(Drain().empty());
    m_clock.Advance(1);
    // Draining the confirmation here starts the reboot, which is why its end is measured from the
    // current time.
    std::optional<DecodedReply> reply = TestDecode(Drain());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cType, 'd');
    EXPECT_EQ(m_clock.NowMs() - nEnd, 12000);

    // Silent for the reboot: commands are recorded as ignored.
    EXPECT_EQ(Reader().Presence(), SimPresence::Rebooting);
    EXPECT_EQ(Reader().RebootEndMs(), m_clock.NowMs() + 5000);
    // One millisecond before the end the command is still ignored, though it stays on record as
    // unhandled; at 5000 the reader answers with its new identity.
    m_clock.Advance(4999);
    EXPECT_FALSE(Ask(TestPacketCommand('I')));
    EXPECT_FALSE(Reader().Commands().back().m_bHandled);
    m_clock.Advance(1);
    reply = Ask(TestPacketCommand('I'));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->strText, strNext);
    EXPECT_EQ(Reader().Counters().m_nReboots, 1);
    EXPECT_EQ(Reader().Counters().m_nIgnoredCommands, 1);
}

TEST_F(SimReaderTransfer, ConfirmationCanComeLateOrNever) {
    SimReaderConfig config;
    config.m_nInstallDelayMs = kSimConfirmAfterInstallWaitMs;
    Make(config);
    Transfer(Pattern(10), '6');
    m_clock.Advance(100100);  // the last poll of the 100 s wait
    EXPECT_TRUE(Drain().empty());
    // The reply must therefore fall due after 100100 ms and by 100200 ms.
    m_clock.Advance(100);  // the final receive
    EXPECT_TRUE(TestDecode(Drain()));

    config.m_nInstallDelayMs = kSimNever;
    Make(config);
    Transfer(Pattern(10), '4');
    m_clock.Advance(1000000);
    EXPECT_TRUE(Drain().empty());
    // The reboot hangs on the confirmation, so without one the reader stays present.
    EXPECT_EQ(Reader().Presence(), SimPresence::Present);
}

TEST_F(SimReaderTransfer, RuleSetsKeyboardMapsAndZRestartTheReader) {
    struct Case {
        std::uint8_t nCommand;
        Bytes payload;
        // False for a command that is sent on its own, without a begin and data blocks.
        bool bTransfer;
        bool bReboot;
    };
    // Command '5' appears twice because its payload decides: empty means a rule set and a restart,
    // a name means a plain file and none.
    const Case cases[] = {
        {'5', {}, true, true},         // rule set
        {'8', {}, true, true},         // keyboard map
        {'5', {'a', 0}, true, false},  // plain file
        {'Z', {'5'}, false, true},     // reboot request
    };
    for (const Case& c : cases) {
        SimReaderConfig config;
        config.m_nRebootSilenceMs = 3000;
        Make(config);
        if (c.bTransfer) {
            Transfer(Pattern(20), c.nCommand, c.payload);
        } else {
            Send(TestPacketCommand(c.nCommand, c.payload));
        }
        // WaitReply takes the confirmation and returns without a further clock step, so the check
        // below sees the reader right at the start of its reboot.
        ASSERT_TRUE(WaitReply(1000)) << c.nCommand;
        EXPECT_EQ(Reader().Presence(), c.bReboot ? SimPresence::Rebooting : SimPresence::Present)
            << c.nCommand;
        // Exactly the configured silence, after which a restarted reader is back.
        m_clock.Advance(3000);
        EXPECT_EQ(Reader().Presence(), SimPresence::Present);
    }
}

TEST_F(SimReaderTransfer, AConfirmationNobodyTakesIsLostAndTheReaderRebootsAnyway) {
    const std::int64_t nEnd = m_clock.NowMs();
    Transfer(Pattern(10), '3');
    m_clock.Advance(2000 + 1999);  // due at 2000, the grace runs 2000 more
    EXPECT_EQ(Reader().Presence(), SimPresence::Present);
    m_clock.Advance(1);
    EXPECT_EQ(Reader().Presence(), SimPresence::Rebooting);
    // The silence counts from the end of the grace period: 2000 + 2000 + 5000 gives 9000 ms after
    // the end command.
    EXPECT_EQ(Reader().RebootEndMs(), nEnd + 4000 + 5000);
    // The confirmation is discarded when the reboot begins and is not kept for later.
    EXPECT_TRUE(Drain().empty());
}

TEST_F(SimReaderTransfer, ARebootCanLastForever) {
    SimReaderConfig config;
    config.m_nRebootSilenceMs = kSimNever;
    Make(config);
    ASSERT_TRUE(Ask(TestRawCommand('Z', {'0'})));
    m_clock.Advance(10'000'000);
    EXPECT_EQ(Reader().Presence(), SimPresence::Rebooting);
    // -1 stands for a reboot with no end.
    EXPECT_EQ(Reader().RebootEndMs(), -1);
    EXPECT_FALSE(Ask(TestRawCommand('I')));

    Make();
    // The fault switch has the same effect under the default silence, with no change to the
    // config.
    Reader().EditFaults([](SimFaults& faults) { faults.m_bNeverReturn = true; });
    ASSERT_TRUE(Ask(TestRawCommand('Z', {'0'})));
    m_clock.Advance(10'000'000);
    EXPECT_FALSE(Ask(TestRawCommand('I')));
}

TEST_F(SimReaderTransfer, UnplugsAfterTheGivenNumberOfDataBlocks) {
    Reader().EditFaults([](SimFaults& faults) { faults.m_nUnplugAfterBlocks = 2; });
    ASSERT_TRUE(Ask(TestPacketCommand('1')));
    for (int i = 0; i < 4; ++i) {
        // Only the first two blocks are taken in; the second one triggers the unplug.
        Send(TestPacketCommand('2', Pattern(240)));
    }
    Send(TestPacketCommand('5', {'f', 0}));
    EXPECT_EQ(Reader().Presence(), SimPresence::Unplugged);
    m_clock.Advance(100000);
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(Reader().Files().empty());
    EXPECT_EQ(Reader().Counters().m_nDataBlocks, 2);
    // Two further data blocks and the end command reach an unplugged reader. The unfinished file
    // leaves no record.
    EXPECT_EQ(Reader().Counters().m_nIgnoredCommands, 3);
}

TEST_F(SimReaderTransfer, ListenerSeesEachCommandWithTheFileItCompleted) {
    std::vector<std::string> seen;
    // The file pointer is null except for the command that completes a file.
    Reader().SetCommandListener([&](const SimCommandRecord& command, const SimFileRecord* pFile) {
        seen.push_back(std::string(1, static_cast<char>(command.m_nCommand)) +
                       (pFile != nullptr ? ":" + pFile->m_strName : ""));
    });
    Transfer(Pattern(300), '5', {'x', '.', 'b', 'i', 'n', 0});
    // 300 bytes make two data blocks, and only the end command carries a name.
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "2", "5:x.bin"}));
}

// Records what a file sink is told.
struct SinkCalls final : ISimFileSink {
    // Holds the transfer boundaries only; Append adds nothing here, so the expected lists do not
    // depend on the block size.
    std::vector<std::string> calls;
    Bytes data;
    void Begin() override {
        calls.push_back("begin");
        // Clearing at each begin leaves data with the bytes of the latest transfer alone.
        data.clear();
    }
    void Append(const std::uint8_t* pData, std::size_t nCount) override {
        data.insert(data.end(), pData, pData + nCount);
    }
    void End(const SimFileRecord& file) override {
        // Takes the size from the record's own field, because the record need not hold the bytes
        // when records are off.
        calls.push_back("end " + file.m_strName + " " + std::to_string(file.m_nSize));
    }
    void Abort() override { calls.push_back("abort"); }
};

// Without records a file's bytes pass to the sink block by block and nothing is kept; a
// transfer broken off by a reboot or an unplug is aborted.
TEST_F(SimReaderTransfer, WithoutRecordsFilesOnlyPassThroughTheSink) {
    struct Case {
        const char* szName;
        // An empty function tests as false and selects a second full transfer.
        std::function<void(CSimReader&)> fnBreak;  // breaks off the second transfer, or null
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"whole transfers", nullptr, {"begin", "end x.bin 300", "begin", "end x.bin 300"}},
        {"unplugged mid-transfer",
         [](CSimReader& r) { r.Unplug(); },
         {"begin", "end x.bin 300", "begin", "abort"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        SimReaderConfig config;
        config.m_bKeepRecords = false;
        Make(config);
        SinkCalls sink;
        // The sink belongs to the reader just built, so it is set after Make.
        Reader().SetFileSink(&sink);
        Transfer(Pattern(300), '5', {'x', '.', 'b', 'i', 'n', 0});
        EXPECT_EQ(sink.data, Pattern(300));
        // Takes the first confirmation so that the next Ask decodes only its own reply.
        ASSERT_TRUE(WaitReply(1000));
        if (c.fnBreak) {
            ASSERT_TRUE(Ask(TestPacketCommand('1')));
            // One block is in and no end command has followed, so the break has to produce an
            // abort.
            Send(TestPacketCommand('2', Pattern(240)));
            c.fnBreak(Reader());
        } else {
            Transfer(Pattern(300), '5', {'x', '.', 'b', 'i', 'n', 0});
        }
        EXPECT_EQ(sink.calls, c.calls);
        EXPECT_TRUE(Reader().Files().empty());
        EXPECT_TRUE(Reader().Commands().empty());
        // An aborted transfer does not count as a file.
        EXPECT_EQ(Reader().Counters().m_nFiles, c.fnBreak ? 1 : 2);
        // The sink is a local of this loop pass while the reader lives on until the next Make, so
        // it is detached before it goes out of scope.
        Reader().SetFileSink(nullptr);
    }
}

}  // namespace
