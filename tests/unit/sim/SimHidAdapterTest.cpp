// SPDX-License-Identifier: MIT
// The simulated reader on the simulated HID bus: command lengths from their headers, stale
// tails, 64-byte input reports, reboots and unplugs taking the device off the bus.
#include <gtest/gtest.h>

#include "core/transport/simhid/SimHidBus.h"
#include "sim/lib/SimHidAdapter.h"
#include "unit/sim/SimTestDecoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives a simulated reader from the host's side of a HID bus: commands go out in 65-byte reports,
// pass through the adapter to the reader, and its replies come back the same way. Bus and reader
// share one virtual clock, so a delay can be measured to the millisecond and a reboot ended by
// moving the clock. After a jump of the clock or a replug, the tests call Service() on the adapter
// before they look at the bus again. A handle from before a reboot stays dead, so they close it
// and open a new one.
class SimHidAdapterTest : public ::testing::Test {
protected:
    SimHidAdapterTest() { m_adapter.PlugInto(m_bus); }

    // Takes the first device the bus lists. Null on an empty bus, which lets a test assert that
    // the reader is present.
    IHidBackend::Handle OpenReader() {
        const std::vector<HidDeviceEntry> devices = m_bus.Enumerate();
        return devices.empty() ? nullptr : m_bus.Open(devices.front().strPath);
    }
    // Writes a byte stream as the host does: 64 bytes per report, the report cleared only
    // once, so a short last piece leaves the previous piece's bytes behind it.
    bool Write(IHidBackend::Handle h, const Bytes& bytes, std::uint8_t nFill = 0) {
        std::uint8_t report[65];
        std::fill(std::begin(report), std::end(report), nFill);
        // For 249 bytes the pieces are 64, 64, 64 and 57, so the last report still carries 7 bytes
        // of the third piece. nFill shows only behind a first piece shorter than 64.
        for (std::size_t nAt = 0; nAt < bytes.size(); nAt += 64) {
            const std::size_t n = std::min<std::size_t>(64, bytes.size() - nAt);
            report[0] = 0;
            std::copy(bytes.begin() + nAt, bytes.begin() + nAt + n, report + 1);
            // The full 65 counts the report ID in front of the 64 data bytes. Anything else ends
            // the write with false, which is how the tests see a dead handle.
            if (m_bus.WriteReport(h, report, 65, 40) != 65) {
                return false;
            }
        }
        return true;
    }
    // Reads input reports until none comes within nWaitMs.
    std::vector<Bytes> ReadReports(IHidBackend::Handle h, int nWaitMs = 100) {
        std::vector<Bytes> reports;
        std::uint8_t report[65];
        // Any result but 65 ends the loop, so a silent reader and a dead handle both give an empty
        // list.
        while (m_bus.ReadReport(h, report, 65, nWaitMs) == 65) {
            reports.emplace_back(report, report + 65);
        }
        return reports;
    }
    static Bytes Data(const std::vector<Bytes>& reports) {
        Bytes data;
        for (const Bytes& report : reports) {
            // Drops the report ID at index 0 of every report, so a reply spread over several
            // reports is contiguous again for the decoder. The padding stays in.
            data.insert(data.end(), report.begin() + 1, report.end());
        }
        return data;
    }

    // The order matters: bus and reader take the clock, and the adapter takes the reader, so each
    // must be built after what it refers to. Destruction runs the other way round.
    VirtualClock m_clock;
    CSimHidBus m_bus{m_clock};
    CSimReader m_reader{m_clock};
    CSimHidAdapter m_adapter{m_reader};
};

TEST_F(SimHidAdapterTest, TakesTheCommandLengthFromItsHeaderAndIgnoresTheStaleTail) {
    IHidBackend::Handle h = OpenReader();
    ASSERT_NE(h, nullptr);
    // The tail repeats what looks like further commands; none of it may reach the reader.
    ASSERT_TRUE(Write(h, TestRawCommand('I'), 'W'));
    // The fill differs from the first write: 'W' could pass for a raw command, and 0x02 tests the
    // tail behind a command in packet form.
    ASSERT_TRUE(Write(h, TestPacketCommand('P', {'B', '0'}), 0x02));
    EXPECT_EQ(m_reader.CommandLetters(), "IP");
    EXPECT_EQ(m_reader.Commands()[1].m_form, SimCommandForm::Packet);

    const std::vector<Bytes> reports = ReadReports(h);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0][0], 0) << "report ID";
    const std::optional<DecodedReply> reply = TestDecode(Data({reports[0]}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cType, 'i');
    // Zeros after the reply.
    for (std::size_t i = 1 + reply->nWireLength; i < 65; ++i) {
        // The reply occupies indexes 1 to nWireLength because index 0 is the report ID, so the
        // padding starts at 1 + nWireLength.
        EXPECT_EQ(reports[0][i], 0) << i;
    }
    EXPECT_TRUE(TestDecode(Data({reports[1]})));
}

TEST_F(SimHidAdapterTest, ACommandRunsOnOverSeveralReports) {
    IHidBackend::Handle h = OpenReader();
    Bytes block(240);
    for (std::size_t i = 0; i < block.size(); ++i) {
        // Runs down from 0xEE to 0 at i = 238 and wraps to 0xFF at i = 239, so the last byte tests
        // the cast as well.
        block[i] = static_cast<std::uint8_t>(0xEE - i);  // lead-in bytes inside the data too
    }
    ASSERT_TRUE(Write(h, TestPacketCommand('1')));
    ASSERT_TRUE(Write(h, TestPacketCommand('2', block)));  // 249 bytes: four reports
    ASSERT_TRUE(Write(h, TestRawCommand('2', block)));     // 242 bytes
    ASSERT_TRUE(Write(h, TestPacketCommand('5', {'a', '.', 'b', 0})));
    // One letter for each write: neither the inner bytes of a block nor the tail of its last
    // report was taken for a command.
    EXPECT_EQ(m_reader.CommandLetters(), "1225");
    const std::optional<SimFileRecord> file = m_reader.File("a.b");
    ASSERT_TRUE(file);
    Bytes twice = block;
    twice.insert(twice.end(), block.begin(), block.end());
    EXPECT_EQ(file->m_data, twice);
}

TEST_F(SimHidAdapterTest, LongRepliesFillSeveralReportsWithZerosOrStaleBytesAfterThem) {
    m_reader.Configure(
        [](SimReaderConfig& config) { config.m_strAckText = std::string(100, 'k'); });
    for (bool bStale : {false, true}) {
        m_adapter.SetStaleTail(bStale);
        IHidBackend::Handle h = OpenReader();
        ASSERT_TRUE(Write(h, TestPacketCommand('W')));
        const std::vector<Bytes> reports = ReadReports(h);
        ASSERT_EQ(reports.size(), 2u);
        const std::optional<DecodedReply> reply = TestDecode(Data(reports));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->strText, std::string(100, 'k'));
        // The part of the reply in the second report. A wire length of 110 would give 46, leaving
        // indexes 47 to 64 as the tail to check.
        const std::size_t nUsed = reply->nWireLength - 64;
        for (std::size_t i = 1 + nUsed; i < 65; ++i) {
            EXPECT_EQ(reports[1][i], bStale ? reports[0][i] : 0) << i;
        }
        m_bus.Close(h);
    }
}

TEST_F(SimHidAdapterTest, AReadWaitsOnTheClockForADelayedConfirmation) {
    IHidBackend::Handle h = OpenReader();
    m_reader.Configure([](SimReaderConfig& config) { config.m_bRebootAfterInstall = false; });
    ASSERT_TRUE(Write(h, TestPacketCommand('1')));
    // Takes the answer to '1' off the queue without waiting, or the timed read below would return
    // it at once.
    ReadReports(h, 0);
    ASSERT_TRUE(Write(h, TestPacketCommand('2', {1, 2, 3})));
    const std::int64_t nEnd = m_clock.NowMs();
    ASSERT_TRUE(Write(h, TestPacketCommand('3')));
    std::uint8_t report[65];
    // The 5000 is just an upper limit: the read ends when the confirmation is due, so the clock
    // moves by 2000. This also needs '2' to leave no report queued, as nothing is read after it.
    ASSERT_EQ(m_bus.ReadReport(h, report, 65, 5000), 65);
    EXPECT_EQ(m_clock.NowMs() - nEnd, 2000);
}

TEST_F(SimHidAdapterTest, ARebootTakesTheDeviceOffTheBusUntilItAnswersAgain) {
    for (bool bAtOnce : {true, false}) {
        m_adapter.SetReplugAtOnce(bAtOnce);
        IHidBackend::Handle h = OpenReader();
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(Write(h, TestPacketCommand('Z', {'0'})));
        const std::vector<Bytes> reports = ReadReports(h, 10);
        ASSERT_EQ(reports.size(), 1u) << "the 'd' comes out before the device goes";
        EXPECT_FALSE(Write(h, TestPacketCommand('I'))) << "old handles are dead";
        m_bus.Close(h);
        // Checked before the clock is moved on, so the two modes differ here: back on the bus at
        // once, or still gone.
        EXPECT_EQ(m_bus.IsPlugged(CSimHidAdapter::kDefaultPath), bAtOnce);
        if (bAtOnce) {
            // Present but silent until the reboot is over.
            h = OpenReader();
            ASSERT_TRUE(Write(h, TestPacketCommand('I')));
            EXPECT_TRUE(ReadReports(h, 100).empty());
            m_bus.Close(h);
        }
        m_clock.Advance(5000);
        m_adapter.Service();
        h = OpenReader();
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(Write(h, TestPacketCommand('I')));
        // Exactly one reply, so the 'I' sent during the silence was dropped and not answered late.
        EXPECT_EQ(ReadReports(h).size(), 1u);
        m_bus.Close(h);
    }
}

TEST_F(SimHidAdapterTest, UnplugAndNeverReturnLeaveTheBusForGood) {
    m_reader.EditFaults([](SimFaults& faults) { faults.m_nUnplugAfterBlocks = 1; });
    IHidBackend::Handle h = OpenReader();
    ASSERT_TRUE(Write(h, TestPacketCommand('1')));
    // The write itself succeeds, since the block reaches the reader; the unplug follows from it
    // and is seen on the next write.
    ASSERT_TRUE(Write(h, TestPacketCommand('2', {1})));
    EXPECT_FALSE(m_bus.IsPlugged(CSimHidAdapter::kDefaultPath));
    EXPECT_FALSE(Write(h, TestPacketCommand('2', {2})));
    m_bus.Close(h);
    // Time alone does not bring back an unplugged reader, unlike a rebooting one. It takes the
    // Replug() below.
    m_clock.Advance(60000);
    m_adapter.Service();
    EXPECT_FALSE(m_bus.IsPlugged(CSimHidAdapter::kDefaultPath));

    m_reader.Replug();
    m_adapter.Service();
    ASSERT_TRUE(m_bus.IsPlugged(CSimHidAdapter::kDefaultPath));
    m_reader.EditFaults([](SimFaults& faults) { faults.m_bNeverReturn = true; });
    h = OpenReader();
    ASSERT_TRUE(Write(h, TestPacketCommand('Z', {'0'})));
    ReadReports(h, 10);
    m_bus.Close(h);
    // Far beyond the 5000 ms after which the reader was back in the reboot test.
    m_clock.Advance(1'000'000);
    m_adapter.Service();
    EXPECT_FALSE(m_bus.IsPlugged(CSimHidAdapter::kDefaultPath));
}

}  // namespace
