// SPDX-License-Identifier: MIT
// The bar line at the widths people use: never wider than the terminal allows, two bars from
// 80 columns, one below, and East Asian words counted as two columns each; prose lines broken
// between words on a narrow terminal.
#include "cli/views/TerminalView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/base/Catalogue.h"

namespace {

TEST(BarLine, FitsEveryWidthAndGivesWayBelow80Columns) {
    struct Case {
        Language language;
        int nColumns;
        std::string strFile;
        int nBars;  // '[' in the line
    };
    const std::string strLong(70, 'n');
    // From 80 to 79 columns the second bar goes, and at 40 the last one. A name of 70 characters
    // costs bars as well: at 80 columns it leaves one where logo.img leaves two.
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
        // The language is shared by the whole process, hence the return to English after the loop;
        // the checks here are not fatal, so that reset is reached even when one fails.
        SetCurrentLanguage(c.language);
        for (const int nPercent : {0, 7, 100}) {
            const std::string strLine = BarLine(nPercent, nPercent, c.strFile, 75.5, c.nColumns);
            EXPECT_LT(DisplayWidth(strLine), c.nColumns) << c.nColumns << ": " << strLine;
            // Counting works because the file names contain no '[' themselves.
            EXPECT_EQ(static_cast<int>(std::count(strLine.begin(), strLine.end(), '[')), c.nBars)
                << c.nColumns << ": " << strLine;
            if (c.nColumns >= 40) {
                EXPECT_NE(strLine.find(std::to_string(nPercent) + " %"), std::string::npos)
                    << strLine;
            }
        }
        // size() counts bytes: the Japanese name of the 80-column case has 4 characters of three
        // bytes and 4 of one, 16 in all, and is still checked.
        if (c.nColumns >= 60 && c.strFile.size() < 20) {
            // 75.5 seconds print as 1:15, the half second dropped.
            EXPECT_NE(BarLine(1, 1, c.strFile, 75.5, c.nColumns).find(c.strFile + "  1:15"),
                      std::string::npos)
                << c.nColumns;
        }
    }
    SetCurrentLanguage(Language::English);
}

TEST(BarLine, UnknownWidthKeepsTheClassicBars) {
    SetCurrentLanguage(Language::English);
    // A width of 0 means unknown. The bars have 24 cells, so 50 % fills 12, and 3661 seconds are
    // one hour, one minute and one second.
    EXPECT_EQ(BarLine(100, 50, "a.img", 3661, 0),
              "  current [########################] 100 %   overall [############............]  "
              "50 %  a.img  1:01:01");
}

TEST(DisplayWidth, CountsWideCharactersTwiceAndBrokenBytesOnce) {
    EXPECT_EQ(DisplayWidth("abc"), 3);
    EXPECT_EQ(DisplayWidth("全体"), 4);
    // Eleven bytes but ten columns, as Ü takes two bytes.
    EXPECT_EQ(DisplayWidth("Übertragen"), 10);
    EXPECT_EQ(DisplayWidth("\xff\xfe"), 2);
}

TEST(WrapToWidth, BreaksProseBetweenWordsBelowTheTerminalWidth) {
    const std::string strHint =
        "The reader may still be installing the firmware or rebooting: leave it connected and "
        "powered until it answers again.";
    const struct {
        std::string strText;
        int nColumns;
        std::string strWrapped;
    } cases[] = {
        {strHint, 60,
         "The reader may still be installing the firmware or\nrebooting: leave it connected and "
         "powered until it answers\nagain."},
        {strHint, 0, strHint},
        {strHint, 200, strHint},
        {"a /very/long/path/that/stays/whole b", 10, "a\n/very/long/path/that/stays/whole\nb"},
        {"全体 全体 全体", 10, "全体 全体\n全体"},
    };
    // With 10 columns two of the wide words and a space take 4 + 1 + 4 = 9 and fit; the third
    // would make 14. The long path has no space to break at and stays whole.
    for (const auto& c : cases) {
        const std::string strWrapped = WrapToWidth(c.strText, c.nColumns);
        EXPECT_EQ(strWrapped, c.strWrapped) << c.nColumns;
        std::size_t nStart = 0;
        while (c.nColumns > 0 && nStart < strWrapped.size()) {
            // On the last line find returns npos, which min turns into the size; nStart then ends
            // up one past it and the loop stops.
            const std::size_t nEnd = std::min(strWrapped.find('\n', nStart), strWrapped.size());
            const std::string strLine = strWrapped.substr(nStart, nEnd - nStart);
            EXPECT_TRUE(DisplayWidth(strLine) < c.nColumns ||
                        strLine.find(' ') == std::string::npos)
                << strLine;
            nStart = nEnd + 1;
        }
    }
}

// A run ends with its outcome line as it always has; the versions before and after follow it
// only when the run was asked about versions (--skip-current).
TEST(TerminalDone, VersionsFollowTheOutcomeOnlyWhenAskedFor) {
    SetCurrentLanguage(Language::English);
    DoneEvent done;
    done.bOk = true;
    done.strResult = "The file was successfully downloaded.";
    done.versions.bKnown = true;
    done.versions.first.m_nAppVersion = 310;
    done.versions.last.m_nAppVersion = 2400;
    done.versions.nFilesSent = 1;
    for (const bool bVersions : {false, true}) {
        char* pText = nullptr;
        std::size_t nSize = 0;
        std::FILE* pFile = ::open_memstream(&pText, &nSize);
        ASSERT_NE(pFile, nullptr);
        {
            // The inner block ends the view and the stream wrapper before fclose, so neither can
            // write to a closed file.
            COutputStream out(pFile);
            TerminalViewOptions options;
            options.bVersions = bVersions;
            // Both outputs lead to the same memory, so text sent to either one would show up in
            // the comparison.
            CTerminalView view(out, out, options);
            view.OnDone(done);
        }
        std::fclose(pFile);
        const std::string strText(pText, nSize);
        std::free(pText);
        EXPECT_EQ(strText, bVersions ? done.strResult + "\nversion 310 \u2192 2400\n"
                                     : done.strResult + "\n");
    }
}

}  // namespace
