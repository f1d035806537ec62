// SPDX-License-Identifier: MIT
// The station's board redrawn in place: its header above the rows, a finished slot's own state,
// a failed slot in red, and a slot that was unplugged gone from the next drawing.
#include "cli/station/StationBoard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Contents(std::FILE* pFile) {
    std::fflush(pFile);
    std::rewind(pFile);
    std::string strText;
    for (int c; (c = std::fgetc(pFile)) != EOF;) {
        strText += static_cast<char>(c);
    }
    return strText;
}

// What the last drawing shows: the text after the last clear of the screen.
std::string LastDrawing(std::FILE* pFile) {
    const std::string strText = Contents(pFile);
    return strText.substr(strText.rfind("\x1b[J") + 3);
}

ReaderDevice Device(const std::string& strNode, const std::string& strPort) {
    ReaderDevice device;
    device.strNode = strNode;
    device.strPortPath = strPort;
    return device;
}

TEST(StationBoardTest, HeaderRowsEndStatesAndUnpluggedSlots) {
    std::FILE* pOut = std::tmpfile();
    ASSERT_NE(pOut, nullptr);
    CStationBoard board(pOut, true, -1);
    board.SetHeader({"Package: app.zip  sha256 ab12", "This session: 1 done"});
    board.ShowSlot(0, Device("/dev/hidraw3", "1-1.2"), "");
    board.ShowSlot(1, Device("/dev/hidraw4", "1-1.3"), "");
    board.ShowSlot(0, Device("/dev/hidraw3", "1-1.2"), "done \u2014 unplug");
    board.ShowSlot(1, Device("/dev/hidraw4", "1-1.3"), "failed (4): not connected", true);

    std::string strShown = LastDrawing(pOut);
    EXPECT_EQ(strShown.find("Package: app.zip  sha256 ab12\nThis session: 1 done\n"), 0u)
        << strShown;
    const std::size_t nDone = strShown.find("1-1.2");
    ASSERT_NE(nDone, std::string::npos) << strShown;
    EXPECT_NE(strShown.find("done \u2014 unplug", nDone), std::string::npos) << strShown;
    EXPECT_NE(strShown.find("\x1b[31m/dev/hidraw4 (1-1.3)"), std::string::npos) << strShown;
    EXPECT_NE(strShown.find("failed (4): not conn"), std::string::npos) << strShown;

    board.HideSlot(0);
    strShown = LastDrawing(pOut);
    EXPECT_EQ(strShown.find("1-1.2"), std::string::npos) << strShown;
    EXPECT_NE(strShown.find("1-1.3"), std::string::npos) << strShown;
    std::fclose(pOut);
}

}  // namespace
