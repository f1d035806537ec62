// SPDX-License-Identifier: MIT
// Batch command files executed against the simulated reader: what each line sends, reboot
// requests, refusals and their messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "integration/engine/EngineFixture.h"

using namespace enginetest;

namespace {

struct Sent {
    char cLetter;
    std::vector<std::uint8_t> payload;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s) {
    os << s.cLetter << "[";
    for (const std::uint8_t b : s.payload) {
        os << ' ' << static_cast<int>(b);
    }
    return os << " ]";
}

class BatchRun : public EngineTest {
protected:
    // The commands after the connection, with their payloads.
    std::vector<Sent> SentAfterConnect() const {
        std::vector<Sent> sent;
        const auto commands = reader.Commands();
        for (std::size_t i = kConnectLetters.size(); i < commands.size(); ++i) {
            sent.push_back({static_cast<char>(commands[i].m_nCommand), commands[i].m_payload});
        }
        return sent;
    }
};

TEST_F(BatchRun, LinesSendTheirCommandsWithData) {
    struct Case {
        std::string strBatch;
        std::vector<Sent> sent;
    };
    const std::vector<Case> cases = {
        {"W\n;comment\nJ%01\n", {{'W', {}}, {'J', {0x01}}}},
        {"B 123\n", {{'B', {}}}},
        {"%57%30\r\n", {{'W', {'0'}}}},
        {"\n\nP%1B5 ; blank lines are skipped\n", {{'P', {0x1B, '5'}}}},
        {"#\n*\n+\n-\n.\n/\n:\n=\n?\nN\nO\nQ\n~",
         {{'#', {}},
          {'*', {}},
          {'+', {}},
          {'-', {}},
          {'.', {}},
          {'/', {}},
          {':', {}},
          {'=', {}},
          {'?', {}},
          {'N', {}},
          {'O', {}},
          {'Q', {}},
          {'~', {}}}},
        // A command of 254 bytes is skipped without a message.
        {"W\nP" + std::string(253, 'A') + "\nJ\n", {{'W', {}}, {'J', {}}}},
    };
    for (const Case& c : cases) {
        reader.ClearRecords();
        UseFile("cmds.vtb", Bytes(c.strBatch));
        EXPECT_EQ(Run(), RS_OK) << c.strBatch;
        EXPECT_EQ(SentAfterConnect(), c.sent) << c.strBatch;
        EXPECT_EQ(view.downloaded.back(), "cmds.vtb");
    }
}

TEST_F(BatchRun, EveryCommandWaitsFor100msFirst) {
    UseFile("cmds.vtb", Bytes("W\nJ\n"));
    ASSERT_EQ(Run(), RS_OK);
    const auto w = CommandsOf('W');
    const auto j = CommandsOf('J');
    ASSERT_EQ(j.size(), 1u);
    EXPECT_GE(j[0].m_nTimeMs - w.back().m_nTimeMs, 100);
}

TEST_F(BatchRun, RebootRequestSendsZAfterTheBatchAndReconnects) {
    const std::vector<std::pair<std::string, std::uint8_t>> cases = {
        {"W\nZ5\n", '5'}, {"Z\nW\n", '0'}, {"Z7\nZ\n", '7'}, {"Z%80\nW\n", '0'}};
    for (const auto& [strBatch, nArgument] : cases) {
        reader.ClearRecords();
        UseFile("boot.vtb", Bytes(strBatch));
        EXPECT_EQ(Run(), RS_OK) << strBatch;
        const auto z = CommandsOf('Z');
        ASSERT_EQ(z.size(), 1u) << strBatch;
        EXPECT_EQ(z[0].m_payload, std::vector<std::uint8_t>{nArgument}) << strBatch;
        // The 'Z' goes out after every batch line, and the reader is reopened after it.
        const std::string strLetters = LettersAfterConnect();
        EXPECT_EQ(strLetters.substr(strLetters.size() - 1 - kReopenLetters.size()),
                  "Z" + kReopenLetters)
            << strBatch;
        EXPECT_EQ(job.FinalStatus().m_nValue, 0);
    }
}

TEST_F(BatchRun, RefusalsStopTheBatch) {
    struct Case {
        std::string strBatch;
        int nCode;
        std::string strMessage;
        std::string strSent;  // letters after the connection
    };
    const std::vector<Case> cases = {
        {"W\nx1\nJ\n", RS_UNSUPPORTED_COMMAND, "The following command type is unsupported:  x",
         "W"},
        {";only\n; comments\n", RS_DOWNLOAD_FAILED, "Unable to download the file.", ""},
        {"", RS_DOWNLOAD_FAILED, "Unable to download the file.", ""},
        // Data beyond the packet form's 247 bytes: the line is refused, nothing of it is sent,
        // and the message names the line.
        {"W\nP" + std::string(248, 'A') + "\nJ\n", RS_BAD_BUFFER_SIZE,
         "The data buffer size is invalid.\nThe following line in the .vtb file is invalid: 2",
         "W"},
    };
    for (const Case& c : cases) {
        reader.ClearRecords();
        UseFile("cmds.vtb", Bytes(c.strBatch));
        EXPECT_EQ(Run(), c.nCode) << c.strBatch;
        EXPECT_EQ(FormatFinalMessage(job.FinalStatus()), c.strMessage) << c.strBatch;
        EXPECT_EQ(LettersAfterConnect(), c.strSent) << c.strBatch;
    }
    EXPECT_STREQ(job.FinalStatus().m_szText, "\nThe following line in the .vtb file is invalid: 2");
}

// Only a regular file is a batch file: a pipe, an endless device or a folder fails to open at
// once, like a firmware or data file, instead of being read forever.
TEST_F(BatchRun, OnlyARegularFileRuns) {
    const std::string strFifo = files / "pipe.vtb";
    ASSERT_EQ(::mkfifo(strFifo.c_str(), 0600), 0);
    std::filesystem::create_directory(files / "folder.vtb");
    for (const std::string& strPath :
         {strFifo, std::string("/dev/zero"), std::string("/dev/urandom"), files / "folder.vtb"}) {
        reader.ClearRecords();
        UsePath(strPath, "cmds.vtb");
        EXPECT_EQ(Run(), RS_FILE_OPEN_FAILED) << strPath;
        EXPECT_EQ(LettersAfterConnect(), "") << strPath;
    }
}

TEST_F(BatchRun, LongestDataFitsTheRawForm) {
    // A USB reader that ignores the probe takes raw commands, whose payload may be 254 bytes.
    reader.Configure([](SimReaderConfig& c) {
        c.m_bAnswerProbe = false;
        c.m_replyForm = SimReplyForm::Unframed;
    });
    UseFile("cmds.vtb", Bytes("P" + std::string(252, 'A') + "\n"));
    EXPECT_EQ(Run(), RS_OK);
    const auto p = CommandsOf('P');
    EXPECT_EQ(p.back().m_payload.size(), 252u);
    EXPECT_EQ(p.back().m_form, SimCommandForm::Raw);
}

TEST_F(BatchRun, UnacknowledgedLineNamesItsNumber) {
    reader.Configure([](SimReaderConfig& c) { c.m_answers['J'] = SimAnswer::Reply('x', "NO"); });
    UseFile("cmds.vtb", Bytes("W\n;c\nJ\nW\nW\n"));
    EXPECT_EQ(Run(), RS_UNEXPECTED_RESPONSE);
    EXPECT_EQ(LettersAfterConnect(), "WJ");  // lines 4 and 5 are not read
    EXPECT_STREQ(job.FinalStatus().m_szText, "\nThe following line in the .vtb file is invalid: 3");
    EXPECT_EQ(FormatFinalMessage(job.FinalStatus()),
              "The following response type was unexpectedly received from the reader: x \nThe "
              "following line in the .vtb file is invalid: 3");

    reader.Configure([](SimReaderConfig& c) { c.m_answers['J'] = SimAnswer::Silent(); });
    EXPECT_EQ(Run(), RS_NOT_CONNECTED);
}

TEST_F(BatchRun, ProgressIsOneStepPerLineAndCancelWaitsForTheBatchEnd) {
    UseFile("cmds.vtb", Bytes("W\n;1\nW\n;2\nW\n;3\nW\n;4\nW\nZ1\n"));
    onPump = [this] { job.Cancel(); };
    EXPECT_EQ(Run(), RS_CANCELLED);
    const std::vector<int> lines(view.current.begin(), view.current.begin() + 10);
    EXPECT_EQ(lines, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    // Every line ran, the reboot went out; the reboot wait saw the cancel.
    EXPECT_EQ(LettersAfterConnect(), "WWWWWZ");
    EXPECT_EQ(view.strResult, "The file was not downloaded.");
}

}  // namespace

namespace {

// A front end's wait event hook runs inside a batch's exchanges too (the 100 ms pause before
// each command and the 500 ms reply wait), at least every 50 ms, with the link counting as
// waiting in an exchange pause; the commands still go out at the times of a run without it.
TEST_F(BatchRun, WaitEventHookRunsInsideTheBatchWithoutMovingItsCommands) {
    UseFile("cmds.vtb", Bytes("W\nJ\n"));
    ASSERT_EQ(Run(), RS_OK);
    const std::int64_t nPlainMs = CommandsOf('J')[0].m_nTimeMs - CommandsOf('W').back().m_nTimeMs;
    reader.ClearRecords();

    struct Call {
        std::int64_t nAtMs;
        bool bInPause;
        bool bWaiting;
    };
    std::vector<Call> calls;
    CReaderLink& link = settings.m_link;
    link.SetWaitEventHook([&] {
        calls.push_back({clock.NowMs(), link.m_bInExchangePause, link.m_bWaiting});
        return true;
    });
    ASSERT_EQ(Run(), RS_OK);
    link.SetWaitEventHook({});
    const std::int64_t nWMs = CommandsOf('W').back().m_nTimeMs;
    const std::int64_t nJMs = CommandsOf('J')[0].m_nTimeMs;
    EXPECT_EQ(nJMs - nWMs, nPlainMs);
    std::int64_t nLastMs = nWMs;
    for (const Call& c : calls) {
        if (c.nAtMs <= nWMs || c.nAtMs >= nJMs) {
            continue;
        }
        EXPECT_LE(c.nAtMs - nLastMs, kWaitEventSliceMs);
        EXPECT_TRUE(c.bInPause && c.bWaiting) << "at " << c.nAtMs;
        nLastMs = c.nAtMs;
    }
    EXPECT_GE(nJMs - nLastMs, 0);
    EXPECT_LE(nJMs - nLastMs, kWaitEventSliceMs);
    EXPECT_FALSE(link.m_bInExchangePause);
    EXPECT_FALSE(link.m_bWaiting);
}

}  // namespace
