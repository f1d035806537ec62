// SPDX-License-Identifier: MIT
// The recording of a session: every line valid JSON that reads back as written, written while
// the run goes on, a file's data blocks kept to their first, last and a digest, one removal per
// going away, and a record file that would empty the file to download refused.
#include "cli/output/SessionRecording.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/base/Clock.h"
#include "core/protocol/SessionRecord.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Members are initialised in the order they are declared, so m_pFile and m_clock must stay above
// m_recorder, which is built from both. The recorder writes through the descriptor under m_pFile,
// and Lines() reads the same file back through the stream.
class SessionRecorder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_pFile, nullptr); }
    void TearDown() override { std::fclose(m_pFile); }

    // The lines written so far, each checked to be JSON and read back.
    std::vector<SessionEntry> Lines() {
        // The stream and the recorder's descriptor share one file offset. Rewinding moves it to
        // the start and reading on to the end of the file puts it back behind the last line, so a
        // test can call this in the middle of a session and go on recording. Leaving the loop
        // early would break that.
        std::rewind(m_pFile);
        std::vector<SessionEntry> entries;
        // A line longer than this buffer would come back in pieces, and the first piece would fail
        // the JSON and line feed checks below.
        char szLine[8192];
        while (std::fgets(szLine, sizeof szLine, m_pFile) != nullptr) {
            EXPECT_TRUE(nlohmann::json::accept(szLine)) << szLine;
            std::string strLine(szLine);
            EXPECT_EQ(strLine.back(), '\n');
            strLine.pop_back();
            SessionEntry entry;
            std::string strError;
            EXPECT_TRUE(ParseSessionEntry(strLine, entry, strError)) << strError << ": " << strLine;
            // Formatting the parsed entry again must give the same text, so a field that the
            // parser drops or alters shows up here even if no test looks at it.
            EXPECT_EQ(FormatSessionEntry(entry), strLine);
            entries.push_back(entry);
        }
        return entries;
    }
    // Keeps just the kind of each entry, so that a test can compare the whole sequence at once and
    // check single fields afterwards.
    static std::vector<SessionEvent> Events(const std::vector<SessionEntry>& entries) {
        std::vector<SessionEvent> events;
        for (const SessionEntry& entry : entries) {
            events.push_back(entry.event);
        }
        return events;
    }
    // Records a send that succeeded; a test that needs a failed one calls Sent itself with false.
    void Send(const Bytes& bytes) {
        m_recorder.Sent(bytes.data(), static_cast<int>(bytes.size()), true);
    }

    std::FILE* m_pFile = std::tmpfile();
    VirtualClock m_clock;
    CSessionRecorder m_recorder{::fileno(m_pFile), m_clock, "pellorin \"test\""};
};

// The blocks share their length and first byte and differ in the fill, so Block(1), Block(6) and
// the digest of those between can be told apart.
Bytes Block(int n) {
    Bytes block(249, static_cast<std::uint8_t>(n));
    block[0] = 0xEE;
    return block;
}

TEST_F(SessionRecorder, KeepsTheFirstAndLastDataBlockAndADigestOfThoseBetween) {
    using E = SessionEvent;
    // The clock moves by 5 and then by 100 before the reply, hence the 105 expected as its time;
    // the 101 handed to Received is kept separately as nFromMs.
    m_recorder.Opened(3, true);
    m_clock.Advance(5);
    Send({0xEE, 0x05, 0x00});
    m_clock.Advance(100);
    const Bytes reply = {0x01, 0x58, 0x52, 0x31, 0x22};
    m_recorder.Received(reply.data(), static_cast<int>(reply.size()), 101);
    m_recorder.Identified("0310010500071234567890A05C0016");
    // Which block is the last is not known until something else follows. After six blocks the file
    // therefore holds only the first, and the other five are still pending.
    for (int n = 1; n <= 6; ++n) {
        Send(Block(n));
    }
    // Written while the run goes on: all up to the first block is in the file already.
    EXPECT_EQ(Events(Lines()),
              (std::vector{E::Start, E::Open, E::Send, E::Receive, E::Identity, E::Send}));

    m_clock.Advance(10);
    // This send is no data block and so ends the run: the Repeat for blocks 2 to 5 and then block
    // 6 in full come before it in the file.
    Send({0xEE, 0x35, 0x00});
    m_recorder.Received(reply.data(), static_cast<int>(reply.size()), 115);
    m_recorder.Finish(0);
    const std::vector<SessionEntry> entries = Lines();
    ASSERT_EQ(Events(entries),
              (std::vector{E::Start, E::Open, E::Send, E::Receive, E::Identity, E::Send, E::Repeat,
                           E::Send, E::Send, E::Receive, E::End}));
    EXPECT_EQ(entries[0].strText, "pellorin \"test\"");
    EXPECT_EQ(entries[3].bytes, reply);
    EXPECT_EQ(entries[3].nTimeMs, 105);
    EXPECT_EQ(entries[3].nFromMs, 101);
    EXPECT_EQ(entries[5].bytes, Block(1));
    const SessionEntry& repeat = entries[6];
    // Six blocks less the first and the last, which are written out in full.
    EXPECT_EQ(repeat.nCount, 4);
    EXPECT_EQ(repeat.nLength, 249);
    // The digest is chained: each block's result is the start value for the next, so both the
    // content and the order of blocks 2 to 5 count.
    std::uint64_t nDigest = kSessionDigestStart;
    for (int n = 2; n <= 5; ++n) {
        nDigest = SessionDigest(nDigest, Block(n).data(), Block(n).size());
    }
    EXPECT_EQ(repeat.nDigest, nDigest);
    EXPECT_EQ(entries[7].bytes, Block(6));
    EXPECT_EQ(entries[10].nCount, 0);  // the exit code
}

// The second Removed() adds no entry, as the reader is already gone. The failed send and the
// failed open in between are still recorded, with bOk false, and the Arrival is written only ahead
// of the open that succeeds.
TEST_F(SessionRecorder, AGoneReaderIsOneRemovalAndItsReturnAnArrival) {
    using E = SessionEvent;
    m_recorder.Opened(1, true);
    Send({0xEE, 0x32});
    m_recorder.Removed();
    m_recorder.Sent(Block(2).data(), 249, false);
    m_recorder.Removed();
    m_recorder.Closed();
    m_recorder.Opened(1, false);
    m_recorder.Opened(1, true);
    m_recorder.Finish(4);
    const std::vector<SessionEntry> entries = Lines();
    EXPECT_EQ(Events(entries), (std::vector{E::Start, E::Open, E::Send, E::Removal, E::Send,
                                            E::Close, E::Open, E::Arrival, E::Open, E::End}));
    EXPECT_FALSE(entries[4].bOk);
    EXPECT_FALSE(entries[6].bOk);
}

// The link has another name but leads to the same file, so comparing the paths as text would miss
// it. A path to some other file, or no record path at all, is no conflict and gives an empty
// reason.
TEST(SessionRecording, RefusesToRecordIntoTheFileToDownload) {
    const std::string strFile = ::testing::TempDir() + "record-" + std::to_string(::getpid());
    const std::string strLink = strFile + ".link";
    std::fclose(std::fopen(strFile.c_str(), "w"));
    ASSERT_EQ(::symlink(strFile.c_str(), strLink.c_str()), 0);
    EXPECT_NE(CSessionRecording::Conflict(strLink, strFile), "");
    EXPECT_EQ(CSessionRecording::Conflict(strFile + ".other", strFile), "");
    EXPECT_EQ(CSessionRecording::Conflict("", strFile), "");
    ::unlink(strLink.c_str());
    ::unlink(strFile.c_str());
}

}  // namespace
