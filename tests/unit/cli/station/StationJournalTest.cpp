// SPDX-License-Identifier: MIT
// The station's journal on disk: records round-trip, a torn last line (a crash mid-write) is
// skipped and reported, and the next record after it stays a line of its own.
#include "cli/station/StationJournal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "unit/engine/EngineTestSupport.h"

using enginetest::TempFolder;

namespace {

JournalRecord Record(std::int64_t nReaderId, const std::string& strOutcome,
                     const std::string& strSha256 = "ab12") {
    JournalRecord record;
    record.strTime = "2026-12-31T10:00:00Z";
    record.strHost = "bench";
    record.strPackage = "/pkg/app.zip";
    record.strSha256 = strSha256;
    record.strSerial = "S1";
    record.strPort = "1-1.2";
    record.strNode = "/dev/hidraw3";
    record.nReaderId = nReaderId;
    record.before = {310, 105, 7};
    record.after = {311, 105, 7};
    record.strOutcome = strOutcome;
    record.nCode = strOutcome == "done" ? 0 : 21;
    record.strMessage = "a \"quoted\"\nmessage";
    record.dDurationS = 12.5;
    return record;
}

void AppendRaw(const std::string& strPath, const std::string& strBytes) {
    std::ofstream(strPath, std::ios::binary | std::ios::app) << strBytes;
}

TEST(StationJournalTest, RecordsRoundTripInOrderAndFolderIsCreated) {
    const TempFolder dir;
    const std::string strPath = dir / "state/pellorin/station.jsonl";
    std::string strError;
    ASSERT_TRUE(AppendJournalRecord(strPath, Record(1, "done"), strError)) << strError;
    ASSERT_TRUE(AppendJournalRecord(strPath, Record(2, "failed"), strError)) << strError;

    JournalContents contents;
    ASSERT_TRUE(ReadJournal(strPath, contents, strError));
    ASSERT_EQ(contents.records.size(), 2u);
    EXPECT_FALSE(contents.bTornLastLine);
    const JournalRecord& first = contents.records[0];
    EXPECT_EQ(JournalLine(first), JournalLine(Record(1, "done")));
    EXPECT_EQ(first.after.nApp, 311);
    EXPECT_EQ(first.strMessage, "a \"quoted\"\nmessage");
    EXPECT_EQ(contents.records[1].nReaderId, 2);
}

TEST(StationJournalTest, MissingJournalIsEmpty) {
    const TempFolder dir;
    JournalContents contents;
    std::string strError;
    EXPECT_TRUE(ReadJournal(dir / "none.jsonl", contents, strError));
    EXPECT_TRUE(contents.records.empty());
    EXPECT_FALSE(contents.bTornLastLine);
}

// A crash leaves a record without its line feed: a part of one is skipped and reported, a whole
// one still counts; either way the record appended after it is read back whole.
TEST(StationJournalTest, TornLastLineIsReportedAndTheNextRecordStaysWhole) {
    const TempFolder dir;
    const std::string strPath = dir / "station.jsonl";
    const std::string strLine = JournalLine(Record(2, "done"));
    struct Case {
        std::string strTail;
        bool bTorn;
        std::size_t nRecords;  // before the next append
    };
    for (const Case& c :
         {Case{strLine.substr(0, strLine.size() / 2), true, 1}, Case{strLine, false, 2}}) {
        SCOPED_TRACE(c.strTail.size());
        std::filesystem::remove(strPath);
        std::string strError;
        ASSERT_TRUE(AppendJournalRecord(strPath, Record(1, "done"), strError)) << strError;
        AppendRaw(strPath, c.strTail);

        JournalContents contents;
        ASSERT_TRUE(ReadJournal(strPath, contents, strError));
        EXPECT_EQ(contents.bTornLastLine, c.bTorn);
        ASSERT_EQ(contents.records.size(), c.nRecords);

        ASSERT_TRUE(AppendJournalRecord(strPath, Record(3, "failed"), strError));
        ASSERT_TRUE(ReadJournal(strPath, contents, strError));
        EXPECT_FALSE(contents.bTornLastLine);
        ASSERT_EQ(contents.records.size(), c.nRecords + 1);
        EXPECT_EQ(contents.records.back().nReaderId, 3);
        // A torn piece is now a line of its own in the middle, still no record.
        EXPECT_EQ(contents.nUnreadableLines, c.bTorn ? 1u : 0u);
    }
}

TEST(StationJournalTest, DoneMatchesSerialReaderIdAndDigest) {
    const std::vector<JournalRecord> records = {Record(7, "done"), Record(8, "failed")};
    EXPECT_TRUE(JournalHasDone(records, "S1", 7, "ab12"));
    EXPECT_FALSE(JournalHasDone(records, "S2", 7, "ab12"));  // another reader's serial
    EXPECT_FALSE(JournalHasDone(records, "S1", 7, "cd34"));  // another package
    EXPECT_FALSE(JournalHasDone(records, "S1", 8, "ab12"));  // failed is not done
    EXPECT_TRUE(JournalHasDoneAny(records, "ab12"));
    EXPECT_FALSE(JournalHasDoneAny(records, "cd34"));
}

TEST(StationJournalTest, DefaultPathFollowsXdgStateHome) {
    const char* pOld = std::getenv("XDG_STATE_HOME");
    const std::string strOld = pOld != nullptr ? pOld : "";
    ::setenv("XDG_STATE_HOME", "/var/lib/x", 1);
    EXPECT_EQ(DefaultJournalPath(), "/var/lib/x/pellorin/station.jsonl");
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(DefaultJournalPath(), "/home/u/.local/state/pellorin/station.jsonl");
    if (pOld != nullptr) {
        ::setenv("XDG_STATE_HOME", strOld.c_str(), 1);
    }
}

}  // namespace
