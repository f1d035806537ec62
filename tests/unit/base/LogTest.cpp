// SPDX-License-Identifier: MIT
#include "core/base/Log.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks which records a log hands to its sink and what line each becomes. The sink keeps the
// formatted lines in memory, so a test compares whole lines, and a virtual clock makes the time
// stamps exact. Sink and clock are attached by address, so each test declares them before the log
// and they outlive it.
class CRecordingSink final : public ILogSink {
public:
    explicit CRecordingSink(LogLevel eMax) : m_eMax(eMax) {}
    LogLevel MaxLevel() const override { return m_eMax; }
    void Write(const LogRecord& record) override { lines.push_back(FormatLogLine(record)); }
    std::vector<std::string> lines;

private:
    LogLevel m_eMax;
};

TEST(Log, KeepsTheSinksLevelsAndStampsTimeSinceAttaching) {
    VirtualClock clock;
    // Time from before the attaching must not count: attached at 5000 ms, the record written at
    // 6234 ms is stamped 1.234.
    clock.Advance(5000);
    CRecordingSink sink(LogLevel::Exchange);
    CLog log;
    log.Write(LogLevel::Error, "before any sink");
    log.Attach(&sink, &clock);
    clock.Advance(1234);
    log.Write(LogLevel::Exchange, "command 'I'");
    const std::uint8_t bytes[] = {0x01, 0xab, 0x00};
    log.WriteBytes("write", bytes, sizeof bytes);  // above the sink's level
    EXPECT_FALSE(log.Enabled(LogLevel::Bytes));
    // 1234 + 3600000 ms gives 3601.234: the seconds run on past an hour, padded to ten places.
    clock.Advance(3600 * 1000);
    log.Write(LogLevel::Info, "close");
    EXPECT_EQ(sink.lines,
              (std::vector<std::string>{"[     1.234] command 'I'", "[  3601.234] close"}));
    log.Attach(nullptr, &clock);
    EXPECT_FALSE(log.Enabled(LogLevel::Error));
}

TEST(Log, BytesInHexAtTheMostVerboseLevel) {
    VirtualClock clock;
    CRecordingSink sink(LogLevel::Bytes);
    CLog log;
    log.Attach(&sink, &clock);
    const std::uint8_t bytes[] = {0x01, 0xab, 0x00, 0x7f};
    log.WriteBytes("read", bytes, sizeof bytes);
    // With no bytes to show, the colon goes too.
    log.WriteBytes("read", bytes, 0);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"[     0.000] read 4 bytes: 01 ab 00 7f",
                                                    "[     0.000] read 0 bytes"}));
    EXPECT_EQ(ShowCommandByte('I'), "'I'");
    EXPECT_EQ(ShowCommandByte(0x05), "0x05");
    // A space is printable, yet takes the hex form like a control byte.
    EXPECT_EQ(ShowCommandByte(' '), "0x20");
}

// Whatever a record carries (a name from a package, a reply's end mark), its line stays one
// line of valid UTF-8.
TEST(Log, EachRecordIsOneLineWithItsControlsWrittenOut) {
    // The text after the line break imitates a stamped record, and must not pass for one.
    EXPECT_EQ(FormatLogLine({LogLevel::Info, 1500, "file a\n[     9.000] done\r\x1b[2J.img\xff"}),
              "[     1.500] file a\\n[     9.000] done\\r\\x1B[2J.img\\xFF");
    EXPECT_EQ(FormatLogLine({LogLevel::Exchange, 0, "reply 'd' \"NOPE\x04\", status 0"}),
              "[     0.000] reply 'd' \"NOPE\\x04\", status 0");
}

}  // namespace
