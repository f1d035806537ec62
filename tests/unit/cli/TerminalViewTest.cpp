// SPDX-License-Identifier: MIT
// The bar line at the widths people use: never wider than the terminal allows, two bars from
// 80 columns, one below, and East Asian words counted as two columns each.
#include "cli/TerminalView.h"

#include <gtest/gtest.h>

#include "core/base/Catalogue.h"

namespace {

// Builds progress lines for a range of widths, languages and file names and checks their measured
// width and what is left in them, then the fixed layout and the width measure itself. The current
// language is state shared between tests, so the tests of the line set it first, and this one puts
// English back at the end.
TEST(BarLine, FitsEveryWidthAndGivesWayBelow80Columns) {
    struct Case {
        Language language;
        int nColumns;
        std::string strFile;
        int nBars;  // '[' in the line
    };
    // At 80 columns a name this long costs the line its second bar.
    const std::string strLong(70, 'n');
    const std::vector<Case> cases = {
        {Language::English, 200, "logo.img", 2},
        {Language::English, 120, "logo.img", 2},
        {Language::English, 80, "logo.img", 2},
        {Language::English, 79, "logo.img", 1},
        {Language::English, 60, "logo.img", 1},
        {Language::English, 40, "logo.img", 0},
        {Language::English, 20, "logo.img", 0},
        {Language::English, 80, strLong, 1},
        {Language::English, 10, strLong, 0},
        {Language::Japanese, 80, "ロゴ画像.img", 2},
        {Language::Japanese, 50, "ロゴ画像ファイル名.img", 1},
        {Language::German, 79, "logo.img", 1},
    };
    for (const Case& c : cases) {
        SetCurrentLanguage(c.language);
        // Percentages of one, two and three digits, since the number's length changes the room
        // left.
        for (const int nPercent : {0, 7, 100}) {
            const std::string strLine = BarLine(nPercent, nPercent, c.strFile, 75.5, c.nColumns);
            // Strictly less: the last column stays free.
            EXPECT_LT(DisplayWidth(strLine), c.nColumns) << c.nColumns << ": " << strLine;
            EXPECT_EQ(static_cast<int>(std::count(strLine.begin(), strLine.end(), '[')), c.nBars)
                << c.nColumns << ": " << strLine;
            if (c.nColumns >= 40) {
                EXPECT_NE(strLine.find(std::to_string(nPercent) + " %"), std::string::npos)
                    << strLine;
            }
        }
        // size() counts bytes, so the shorter Japanese name, 16 bytes, is still checked here. 75.5
        // s shows as 1:15, the fraction dropped.
        if (c.nColumns >= 60 && c.strFile.size() < 20) {
            EXPECT_NE(BarLine(1, 1, c.strFile, 75.5, c.nColumns).find(c.strFile + "  1:15"),
                      std::string::npos)
                << c.nColumns;
        }
    }
    SetCurrentLanguage(Language::English);
}

TEST(BarLine, UnknownWidthKeepsTheClassicBars) {
    SetCurrentLanguage(Language::English);
    // A width of 0 stands for unknown. 3661 s is one hour, one minute and one second, so the time
    // gains an hours part.
    EXPECT_EQ(BarLine(100, 50, "a.img", 3661, 0),
              "  current [########################] 100 %   overall [############............]  "
              "50 %  a.img  1:01:01");
}

TEST(DisplayWidth, CountsWideCharactersTwiceAndBrokenBytesOnce) {
    EXPECT_EQ(DisplayWidth("abc"), 3);
    EXPECT_EQ(DisplayWidth("全体"), 4);
    // Ten letters in eleven bytes: the first letter takes two bytes but one column.
    EXPECT_EQ(DisplayWidth("Übertragen"), 10);
    EXPECT_EQ(DisplayWidth("\xff\xfe"), 2);
}

}  // namespace
