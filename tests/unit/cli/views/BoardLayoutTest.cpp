// SPDX-License-Identifier: MIT
// The many-reader board fitted to terminals of many sizes: no line wraps, the board never takes
// the screen's last line, each row keeps its percentages, phase and a label that tells it from
// its neighbours; the compact board's counts and choice of rows; the summary's table.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/views/BoardLayout.h"
#include "cli/views/TerminalView.h"

namespace {

// Serial ports on a hub, named by their path: they differ only near the end.
std::vector<ReaderDevice> ByPathReaders(int nCount) {
    std::vector<ReaderDevice> readers(static_cast<std::size_t>(nCount));
    for (int i = 0; i < nCount; ++i) {
        // Four ports to a hub: reader 5 gets 5 / 4 + 1 = 2 and 5 % 4 + 1 = 2, so its path ends in
        // "1.2.2:1.0".
        readers[static_cast<std::size_t>(i)].strNode =
            "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1." + std::to_string(i / 4 + 1) + "." +
            std::to_string(i % 4 + 1) + ":1.0";
    }
    return readers;
}

// USB readers: a hidraw node with its port path.
std::vector<ReaderDevice> UsbReaders(int nCount) {
    std::vector<ReaderDevice> readers(static_cast<std::size_t>(nCount));
    for (int i = 0; i < nCount; ++i) {
        readers[static_cast<std::size_t>(i)].strNode = "/dev/hidraw" + std::to_string(i);
        // The port number is one above the node number: /dev/hidraw21 sits at 3-1.22.
        readers[static_cast<std::size_t>(i)].strPortPath = "3-1." + std::to_string(i + 1);
    }
    return readers;
}

// Every reader in the same state, so that two rows differ by their label alone.
std::vector<ReaderRow> SendingRows(const std::vector<ReaderDevice>& readers) {
    std::vector<ReaderRow> rows(readers.size());
    for (std::size_t i = 0; i < readers.size(); ++i) {
        rows[i].device = readers[i];
        rows[i].nReaderId = 1234567890;
        rows[i].strFile = "firmware-package-2026.zip";
        rows[i].strPhase = "Downloading firmware-package-2026.zip...";
        rows[i].strStage = "sending";
        // The fit test finds a reader's line by "42 %" and expects it to end in both percentages,
        // so these two values and the checks there must change together.
        rows[i].nCurrent = 42;
        rows[i].nOverall = 17;
    }
    return rows;
}

// A higher number is a later change, so the last row of the list counts as the one changed most
// recently.
std::vector<std::uint64_t> InOrder(std::size_t nCount) {
    std::vector<std::uint64_t> changes(nCount);
    for (std::size_t i = 0; i < nCount; ++i) {
        changes[i] = i + 1;
    }
    return changes;
}

// One terminal size with a number of readers. szName becomes part of the test's name, where
// GoogleTest allows only letters and digits, and has to be unique within the suite.
struct FitCase {
    const char* szName;
    int nColumns;
    int nRows;
    int nReaders;
    bool bByPath;
};

class BoardFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(BoardFitTest, EveryLineFitsAndEveryShownRowKeepsWhatMatters) {
    const FitCase& c = GetParam();
    const auto readers = c.bByPath ? ByPathReaders(c.nReaders) : UsbReaders(c.nReaders);
    const auto rows = SendingRows(readers);
    BoardFrame frame;
    frame.nColumns = c.nColumns;
    frame.nRows = c.nRows;
    const std::vector<std::string> lines = BoardLines(rows, InOrder(rows.size()), frame);

    // The screen's last line stays free, and below so does the last column, which is why both
    // limits are one less than the terminal's size.
    ASSERT_LE(lines.size(), static_cast<std::size_t>(c.nRows - 1));
    std::set<std::string> rowLines;
    for (const std::string& strLine : lines) {
        EXPECT_LE(DisplayWidth(strLine), c.nColumns - 1) << strLine;
        // Lines without the rows' own percentage are headers or counts; they only have to fit.
        if (strLine.find("42 %") == std::string::npos) {
            continue;
        }
        EXPECT_NE(strLine.find("sending"), std::string::npos) << strLine;
        // The expected ending is 11 characters long, so the percentages must be the last thing on
        // the line, with no padding after them.
        EXPECT_EQ(strLine.substr(strLine.size() - 11), " 42 %  17 %") << strLine;
        // Narrower boards may leave out the reader's ID to make room for the label.
        if (c.nColumns >= 80) {
            EXPECT_NE(strLine.find("1234567890"), std::string::npos) << strLine;
        }
        // All rows are in the same state, so two equal lines mean that shortening removed what
        // told their labels apart.
        EXPECT_TRUE(rowLines.insert(strLine).second) << "two rows look the same: " << strLine;
    }
    // The one added is the column header. With 24 rows, 6 readers need 7 of the 23 usable lines
    // and all are shown; 40 would need 41, so the board turns compact and shows min(40, 24 - 3) =
    // 21.
    const bool bEveryRow = c.nReaders + 1 <= c.nRows - 1;
    // A compact board fills the screen but for its counts and its column header.
    const std::size_t nExpectedRows = bEveryRow ? static_cast<std::size_t>(c.nReaders)
                                                : std::min<std::size_t>(c.nReaders, c.nRows - 3);
    EXPECT_EQ(rowLines.size(), nExpectedRows);
    // The counts line comes first exactly when the board is compact, in either its long or its
    // short wording.
    EXPECT_EQ(lines.front().rfind("Waiting 0  Sending ", 0) == 0 ||
                  lines.front().rfind("wait 0 send ", 0) == 0,
              !bEveryRow)
        << lines.front();
}

// The sizes lie on both sides of the switch to the compact board. ByPath100x4Two is the limit
// itself: two rows and the header fill just the three usable lines.
INSTANTIATE_TEST_SUITE_P(Sizes, BoardFitTest,
                         ::testing::Values(FitCase{"ByPath80x24Six", 80, 24, 6, true},
                                           FitCase{"ByPath80x24Forty", 80, 24, 40, true},
                                           FitCase{"Usb80x24Forty", 80, 24, 40, false},
                                           FitCase{"ByPath120x30Forty", 120, 30, 40, true},
                                           FitCase{"Usb120x30Six", 120, 30, 6, false},
                                           FitCase{"ByPath60x10Six", 60, 10, 6, true},
                                           FitCase{"ByPath40x8Forty", 40, 8, 40, true},
                                           FitCase{"Usb200x60Forty", 200, 60, 40, false},
                                           FitCase{"ByPath100x4Two", 100, 4, 2, true}),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                             return std::string(info.param.szName);
                         });

// Cutting every label at the same place would not do: keeping only the end makes the two "-port0"
// labels equal, and keeping only the start makes the first two equal.
TEST(BoardLayoutTest, LongLabelsKeepTheirDistinguishingPart) {
    // Neighbours on a hub differ near the end; two controllers differ in the middle and share
    // the end.
    const std::vector<std::string> labels = {
        "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.3:1.0",
        "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4:1.0",
        "/dev/serial/by-path/pci-0000:00:1d.0-usb-0:1.3:1.0-port0",
        "/dev/serial/by-path/pci-0000:00:1a.0-usb-0:1.3:1.0-port0", "/dev/ttyS0"};
    for (const int nWidth : {12, 16, 28}) {
        const std::vector<std::string> fitted = FitLabels(labels, nWidth);
        EXPECT_EQ(std::set<std::string>(fitted.begin(), fitted.end()).size(), labels.size())
            << nWidth;
        for (const std::string& strLabel : fitted) {
            EXPECT_LE(DisplayWidth(strLabel), nWidth) << strLabel;
        }
        // With its 10 columns this label fits even the smallest width and must come back
        // unchanged.
        EXPECT_EQ(fitted.back(), "/dev/ttyS0");
    }
    // The ellipsis is three bytes but one column wide, and with the 15 characters after it fills
    // the 16 columns. The literal is in two parts because a hex escape takes in every hex digit
    // that follows, so a "0" directly after \xa6 would become part of it.
    EXPECT_EQ(FitLabels(labels, 16)[0],
              "\xe2\x80\xa6"
              "0-usb-0:1.3:1.0");
}

// The 30 rows split into 20 done, 3 failed, 2 rebooting, 1 without a stage, which counts as
// waiting, and 4 left sending. That makes 10 rows worth showing for the 6 places a 10-row terminal
// leaves, so the order decides which are seen.
TEST(BoardLayoutTest, CompactBoardCountsEveryReaderAndShowsTheBusyAndFailedNewestFirst) {
    auto rows = SendingRows(UsbReaders(30));
    auto changes = InOrder(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i < 20) {  // done
            rows[i].bDone = true;
        } else if (i < 23) {  // failed
            rows[i].bDone = true;
            // A failed reader has bDone set as well; it is the code other than 0 that moves it
            // from the done to the failed.
            rows[i].nCode = 4;
        } else if (i < 25) {
            rows[i].strStage = "rebooting";
        } else if (i < 26) {
            rows[i].strStage.clear();  // still opening
            rows[i].strPhase.clear();
        }
    }
    // Row 21, a failed one, now comes before row 29, whose change number 30 is the next highest.
    changes[21] = 1000;  // the latest change of all
    BoardFrame frame;
    frame.nColumns = 80;
    frame.nRows = 10;
    frame.headerLines = {"Station 2: package 4.1"};
    const std::vector<std::string> lines = BoardLines(rows, changes, frame);

    // Nine usable lines: the station's header, the counts, the column header and six readers.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Station 2: package 4.1");
    // Finished readers count as complete: (23 * 100 + 7 * 17) / 30.
    EXPECT_EQ(lines[1],
              "Waiting 1  Sending 4  Installing/rebooting 2  Done 20  Failed 3  Overall 80 %");
    EXPECT_EQ(lines[2].rfind("Device", 0), 0u) << lines[2];
    EXPECT_NE(lines[3].find("/dev/hidraw21 (3-1.22)"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("failed (4)"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("/dev/hidraw29 (3-1.30)"), std::string::npos) << lines[4];
    for (const std::string& strLine : lines) {
        // The search is for the lower-case state of a row, so the "Done 20" in the counts does not
        // match.
        EXPECT_EQ(strLine.find(" done "), std::string::npos) << strLine;
    }

    // Once every row fits, every reader is drawn in list order, the done ones too.
    frame.nRows = 40;
    const std::vector<std::string> all = BoardLines(rows, changes, frame);
    // The station's header, the column header and 30 readers. There is no counts line here, so the
    // first reader is at index 2.
    ASSERT_EQ(all.size(), 32u);
    EXPECT_NE(all[2].find("/dev/hidraw0 (3-1.1)"), std::string::npos) << all[2];
    EXPECT_NE(all[2].find("done"), std::string::npos) << all[2];
}

TEST(BoardLayoutTest, SummaryAt80ColumnsBreaksNoWord) {
    std::vector<SummaryRow> rows(2);
    rows[0].strLabel = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.3:1.0";
    rows[0].strReaderId = "1234567890";
    rows[0].strMessage = "The file was successfully downloaded.";
    rows[1].strLabel = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4:1.0";
    rows[1].strReaderId = "-";
    rows[1].nCode = 4;
    rows[1].strMessage =
        "The reader is not connected or does not answer; check the cable and "
        "its power supply.";
    rows[1].strDetail = "no answer to the identity request after 3 tries within 2.0 s on the port";
    // The totals name the failed reader by its full label, a single word of 50 characters that has
    // to stay whole within the 79 columns.
    const std::string strTotals =
        "1 of 2 readers succeeded; failed: " + rows[1].strLabel + " (code 4).";
    const std::string strTable = SummaryTable(rows, strTotals, 80);

    std::istringstream lines(strTable);
    std::string strWords;
    for (std::string strLine; std::getline(lines, strLine);) {
        EXPECT_LE(DisplayWidth(strLine), 79) << strLine;
        // Joining the lines with a space keeps a break visible: a word split over two lines would
        // have a space inside it and not be found below.
        strWords += " " + strLine;
    }
    // Every word of the messages, the detail and the totals stands whole on one line.
    for (const std::string& strText :
         {rows[0].strMessage, rows[1].strMessage, rows[1].strDetail, strTotals}) {
        std::istringstream words(strText);
        for (std::string strWord; words >> strWord;) {
            EXPECT_NE(strWords.find(" " + strWord), std::string::npos) << strWord;
        }
    }
    // A label may be shortened to fit its column, but the end that tells the two ports apart has
    // to remain.
    EXPECT_NE(strTable.find("usb-0:1.3:1.0"), std::string::npos) << strTable;
    EXPECT_NE(strTable.find("usb-0:1.4:1.0"), std::string::npos) << strTable;
}

}  // namespace
