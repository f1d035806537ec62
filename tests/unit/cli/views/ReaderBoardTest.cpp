// SPDX-License-Identifier: MIT
// The terminal view of several readers: rows redrawn in place on a terminal, one line per event
// into a file, and the summary with the failed readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>
#include "cli/views/CReaderBoard.h"

#include "cli/output/JsonEventSink.h"

namespace {

// Output written into memory, read back as text.
class MemoryFile {
public:
    MemoryFile() : m_pFile(open_memstream(&m_pBuffer, &m_nSize)) {}
    ~MemoryFile() {
        std::fclose(m_pFile);
        std::free(m_pBuffer);
    }
    std::FILE* File() { return m_pFile; }
    std::string Text() {
        std::fflush(m_pFile);
        return std::string(m_pBuffer, m_nSize);
    }

private:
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

    EXPECT_EQ(out.Text(),
              "/dev/hidraw2 (1-1.2): reader 1234567890\n"
              "/dev/hidraw2 (1-1.2): Installing...\n"
              "/dev/hidraw2 (1-1.2): 42 %\n"
              "/dev/hidraw2 (1-1.2): The reader is not connected. (code 4)\n");
}

TEST(ReaderBoardTest, OnATerminalTheRowsAreRedrawnInPlace) {
    MemoryFile out;
    CReaderBoard board(out.File(), true, kReaders);
    ReaderRow row = Row(0);
    row.strPhase = "Downloading app.dl...";
    board.OnReaderEvent(0, ReaderEvent::Phase, row);
    row.bDone = true;
    board.OnReaderEvent(0, ReaderEvent::Finished, row);

    const std::string strText = out.Text();
    // Two rows drawn, then the cursor goes up two lines and both are drawn again.
    EXPECT_EQ(strText.find("\x1b[2A"), strText.find("\n", strText.find("/dev/hidraw2")) + 1);
    EXPECT_NE(strText.find("Downloading app.dl..."), std::string::npos);
    EXPECT_NE(strText.rfind("done"), std::string::npos);

    // On a narrow terminal no row wraps, or the redraw would climb too few lines.
    MemoryFile narrow;
    CReaderBoard narrowBoard(narrow.File(), true, kReaders, 40);
    narrowBoard.OnReaderEvent(0, ReaderEvent::Phase, row);
    std::string strRows = narrow.Text();
    for (std::size_t nAt = 0; (nAt = strRows.find("\x1b[2K")) != std::string::npos;) {
        const std::size_t nEnd = strRows.find('\n', nAt);
        EXPECT_LE(nEnd - nAt - 4, 39u) << strRows.substr(nAt, nEnd - nAt);
        strRows.erase(0, nEnd + 1);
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
    outcomes[1].strMessage = "Not \"connected\"";
    board.PrintSummary(outcomes);

    const std::string strText = out.Text();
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
