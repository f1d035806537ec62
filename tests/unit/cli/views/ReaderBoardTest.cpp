// SPDX-License-Identifier: MIT
// The terminal view of several readers: rows redrawn in place on a terminal, one line per event
// into a file, and the summary with the failed readers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>
#include "cli/views/CReaderBoard.h"

#include "cli/output/JsonEventSink.h"
#include "cli/process/Signals.h"
#include "cli/views/TerminalView.h"

namespace {

// Output written into memory, read back as text.
class MemoryFile {
public:
    MemoryFile() : m_pFile(open_memstream(&m_pBuffer, &m_nSize)) {}
    ~MemoryFile() {
        // Closing comes first because the stream may still write to the buffer; after that the
        // buffer is the caller's to release with free.
        std::fclose(m_pFile);
        std::free(m_pBuffer);
    }
    std::FILE* File() { return m_pFile; }
    std::string Text() {
        // The flush brings m_pBuffer and m_nSize up to date; without it the newest text could be
        // missing. A copy is returned because later writes may move the buffer.
        std::fflush(m_pFile);
        return std::string(m_pBuffer, m_nSize);
    }

private:
    // Fields are initialised in the order they are declared, so the buffer and size must stand
    // before m_pFile: placed after it, their nullptr and 0 would overwrite what open_memstream had
    // set up.
    char* m_pBuffer = nullptr;
    std::size_t m_nSize = 0;
    std::FILE* m_pFile;
};

ReaderDevice Device(const std::string& strNode, const std::string& strPortPath) {
    ReaderDevice device;
    device.strNode = strNode;
    device.strPortPath = strPortPath;
    return device;
}

const std::vector<ReaderDevice> kReaders = {Device("/dev/hidraw1", "1-1.1"),
                                            Device("/dev/hidraw2", "1-1.2")};

ReaderRow Row(std::size_t nIndex) {
    ReaderRow row;
    row.device = kReaders[nIndex];
    return row;
}

TEST(ReaderBoardTest, PlainOutputIsOneLinePerEventLedByTheDevice) {
    MemoryFile out;
    CReaderBoard board(out.File(), false, kReaders);
    ReaderRow row = Row(1);
    row.nReaderId = 1234567890;
    board.OnReaderEvent(1, ReaderEvent::Identified, row);
    row.strPhase = "Installing...";
    board.OnReaderEvent(1, ReaderEvent::Phase, row);
    row.nOverall = 42;
    board.OnReaderEvent(1, ReaderEvent::Progress, row);
    row.nOverall = 47;  // same tenth: no line
    board.OnReaderEvent(1, ReaderEvent::Progress, row);
    row.strPhase.clear();  // between steps: no line
    board.OnReaderEvent(1, ReaderEvent::Phase, row);
    row.bDone = true;
    row.nCode = 4;
    row.strMessage = "The reader is not connected.";
    board.OnReaderEvent(1, ReaderEvent::Finished, row);

    // Six events leave four lines. The code in brackets comes from nCode, and only the Finished
    // line carries it.
    EXPECT_EQ(out.Text(),
              "/dev/hidraw2 (1-1.2): reader 1234567890\n"
              "/dev/hidraw2 (1-1.2): Installing...\n"
              "/dev/hidraw2 (1-1.2): 42 %\n"
              "/dev/hidraw2 (1-1.2): The reader is not connected. (code 4)\n");
}

// The lines of each draw of a board written on a terminal, and how far the cursor went up
// before each draw.
struct Draws {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::size_t> ups;
};

// Reads the text as a chain of draws: an optional cursor-up code, an optional clear to the end of
// the screen, then lines that each start with an erase code and end with a newline, then an
// optional clear again.
Draws SplitDraws(const std::string& strText) {
    Draws draws;
    std::size_t nAt = 0;
    while (nAt < strText.size()) {
        std::size_t nUp = 0;
        std::size_t nDigits = nAt + 2;
        while (nDigits < strText.size() &&
               std::isdigit(static_cast<unsigned char>(strText[nDigits]))) {
            ++nDigits;
        }
        // At least one digit is required, since stoul throws on an empty string. Indexing at
        // size() is allowed and yields a null character, so text ending in digits simply does not
        // match.
        if (strText.compare(nAt, 2, "\x1b[") == 0 && nDigits > nAt + 2 && strText[nDigits] == 'A') {
            nUp = std::stoul(strText.substr(nAt + 2, nDigits - nAt - 2));
            nAt = nDigits + 1;
        }
        if (strText.compare(nAt, 3, "\x1b[J") == 0) {
            nAt += 3;
        }
        draws.ups.push_back(nUp);
        draws.lines.emplace_back();
        while (strText.compare(nAt, 4, "\x1b[2K") == 0) {
            const std::size_t nEnd = strText.find('\n', nAt);
            draws.lines.back().push_back(strText.substr(nAt + 4, nEnd - nAt - 4));
            nAt = nEnd + 1;
        }
        // A clear after the lines belongs to this draw. Left in place it would hide the cursor-up
        // code of the next draw, or count as a draw without lines at the end of the text.
        if (strText.compare(nAt, 3, "\x1b[J") == 0) {
            nAt += 3;
        }
        // No lines means the text did not have the expected form, and going on could loop without
        // moving forward. ADD_FAILURE is used because the fatal ASSERT macros need a function
        // returning void.
        if (draws.lines.back().empty()) {
            ADD_FAILURE() << "not a draw at " << nAt << ": " << strText.substr(nAt, 40);
            break;
        }
    }
    return draws;
}

TEST(ReaderBoardTest, OnATerminalTheRowsAreRedrawnInPlace) {
    MemoryFile out;
    CReaderBoard board(out.File(), true, kReaders);
    ReaderRow row = Row(0);
    row.strPhase = "Downloading app.dl...";
    board.OnReaderEvent(0, ReaderEvent::Phase, row);
    row.bDone = true;
    board.OnReaderEvent(0, ReaderEvent::Finished, row);

    // A column header and two rows, then the cursor goes up three lines and all are drawn again.
    const Draws draws = SplitDraws(out.Text());
    ASSERT_EQ(draws.lines.size(), 2u);
    EXPECT_EQ(draws.ups, (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(draws.lines[0][0].rfind("Device", 0), 0u);
    EXPECT_NE(draws.lines[0][1].find("Downloading app.dl..."), std::string::npos);
    EXPECT_NE(draws.lines[1][1].find("done"), std::string::npos);
}

// More readers than the screen has rows: every draw stays within the screen, above its last
// line, and the cursor goes back exactly to the board's first line. A resize (SIGWINCH) is
// followed on the next draw.
TEST(ReaderBoardTest, ABoardOfManyReadersStaysOnTheScreenAndFollowsItsSize) {
    // This terminal supplies only a size; the board itself writes to memory. O_NOCTTY keeps it
    // from becoming the test's controlling terminal.
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    ASSERT_EQ(::ioctl(fd, TIOCSWINSZ, &size), 0);
    std::vector<ReaderDevice> readers;
    for (int i = 0; i < 40; ++i) {
        readers.push_back(Device("/dev/pts/" + std::to_string(i + 10), ""));
    }
    WatchWindowSize();
    TakeWindowResize();
    MemoryFile out;
    CReaderBoard board(out.File(), true, readers, 80, 24);
    board.FollowTerminal(fd);
    board.SetHeaderLines([] { return std::vector<std::string>{"Station 1"}; });
    // Sends one event per reader, and each event makes one draw, so a call adds 40 draws.
    auto Phases = [&board, &readers](const char* szStage) {
        for (std::size_t i = 0; i < readers.size(); ++i) {
            ReaderRow row;
            row.device = readers[i];
            row.strStage = szStage;
            board.OnReaderEvent(i, ReaderEvent::Stage, row);
        }
    };
    Phases("sending");
    size.ws_col = 50;
    size.ws_row = 12;
    // The new size is set before the signal is raised, so the draw that follows the signal finds
    // it. The raise is needed because the kernel signals only the foreground process group of a
    // terminal, and this one has none.
    ASSERT_EQ(::ioctl(fd, TIOCSWINSZ, &size), 0);
    ::raise(SIGWINCH);
    Phases("installing");
    ::close(fd);

    const Draws draws = SplitDraws(out.Text());
    ASSERT_EQ(draws.lines.size(), 80u);
    for (std::size_t n = 0; n < draws.lines.size(); ++n) {
        // Draws 0 to 39 belong to the 24-row screen and 40 to 79 to the 12-row one, giving 23 and
        // 11 lines. The newline ending the last line needs the free row, else the screen would
        // scroll.
        const std::size_t nRows = n < 40 ? 24 : 12;
        ASSERT_EQ(draws.lines[n].size(), nRows - 1) << n;
        // The cursor must climb by what the previous draw wrote, not by what this one will: draw
        // 40 has 11 lines but goes up 23.
        EXPECT_EQ(draws.ups[n], n == 0 ? 0 : draws.lines[n - 1].size()) << n;
        EXPECT_EQ(draws.lines[n][0], "Station 1");
        for (const std::string& strLine : draws.lines[n]) {
            // At most 79 or 49 columns: a line that wrapped would take two screen rows and the
            // cursor-up count would fall short.
            EXPECT_LE(DisplayWidth(strLine), (n < 40 ? 80 : 50) - 1) << strLine;
        }
    }
}

TEST(ReaderBoardTest, SummaryNamesTheFailedReadersAndItsJsonObjectCarriesTheReader) {
    MemoryFile out;
    CReaderBoard board(out.File(), false, kReaders);
    std::vector<ReaderOutcome> outcomes(2);
    outcomes[0].device = kReaders[0];
    outcomes[0].nReaderId = 1000000001;
    outcomes[0].strMessage = "The file was successfully downloaded.";
    outcomes[1].device = kReaders[1];
    outcomes[1].nCode = 4;
    // The quotes matter for the JSON part below, where they must be escaped to be read back
    // unchanged.
    outcomes[1].strMessage = "Not \"connected\"";
    outcomes[1].strDetail = "pellorin: another reader answered";
    board.PrintSummary(outcomes);

    const std::string strText = out.Text();
    // The detail line follows the failed reader's row.
    EXPECT_NE(strText.find("Not \"connected\"\n  pellorin: another reader answered\n"),
              std::string::npos)
        << strText;
    EXPECT_NE(strText.find("1 of 2 readers succeeded; failed: /dev/hidraw2 (1-1.2) (code 4).\n"),
              std::string::npos)
        << strText;
    EXPECT_NE(strText.find("/dev/hidraw1 (1-1.1)         1000000001    0  The file was "),
              std::string::npos)
        << strText;
    EXPECT_EQ(ReadersExitCode(outcomes), 4);

    MemoryFile jsonFile;
    COutputStream jsonOut(jsonFile.File());
    CJsonEventSink json(jsonOut);
    // No reader id is set, and the object is expected to report that as 0 and not to leave the key
    // out.
    SummaryEvent summary;
    summary.strDevice = "/dev/hidraw2";
    summary.strUsbPath = "1-1.2";
    summary.nCode = 4;
    summary.strMessage = outcomes[1].strMessage;
    json.OnSummary(summary);
    const nlohmann::json object = nlohmann::json::parse(jsonFile.Text());
    EXPECT_EQ(object["event"], "summary");
    EXPECT_EQ(object["device"], "/dev/hidraw2");
    EXPECT_EQ(object["usb_path"], "1-1.2");
    EXPECT_EQ(object["reader_id"], 0);
    EXPECT_EQ(object["code"], 4);
    EXPECT_EQ(object["ok"], false);
    EXPECT_EQ(object["message"], "Not \"connected\"");
}

}  // namespace
