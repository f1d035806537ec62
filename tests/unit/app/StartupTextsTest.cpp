// SPDX-License-Identifier: MIT
// The window title, the usage text and the bit-rate table.
#include <gtest/gtest.h>

#include <string>

#include "core/app/LoaderSettings.h"
#include "core/app/Title.h"
#include "core/app/UsageText.h"
#include "core/base/Catalogue.h"
#include "core/transport/simhid/SimHidBus.h"

namespace {

// Pins the fixed texts and numbers a user meets at start: the window title built from a file
// version, the command-line help, the default settings with their bit rates, and the status line.
// The title and the status line take their wording from the catalogue in the current language.
// That language is process-wide state, so the tests set it before comparing and the title test
// returns it to English after its Japanese case.
TEST(Title, TakesTheTagFromAFourPartVersion) {
    SetCurrentLanguage(Language::English);
    EXPECT_EQ(TitleFromFileVersion("0, 0, 4, 8"), "Pellorin - Version 0048");
    EXPECT_EQ(TitleFromFileVersion("1, 2, 3, 9"), "Pellorin - Version 1239");
    EXPECT_EQ(ProgramTitle(), "Pellorin - Version 0048");
    // The tag takes one digit from each of four parts separated by a comma and a space. Fewer
    // parts, a two-digit part, dots or letters give an empty title, not a partial one.
    for (const char* szVersion : {"", "0, 0, 4", "0, 0, 4,", "0, 0, 12, 8", "0, 0, 4, 81",
                                  "0.0.4.8", "a, b, c, d", "0, 0, 4, x"}) {
        EXPECT_EQ(TitleFromFileVersion(szVersion), "") << szVersion;
    }
    SetCurrentLanguage(Language::Japanese);
    EXPECT_EQ(TitleFromFileVersion("0, 0, 4, 8"), "Pellorin - バージョン 0048");
    SetCurrentLanguage(Language::English);
}

TEST(UsageText, TwelveLinesWithCrLfAndATerminalForm) {
    const std::string_view text = UsageText();
    EXPECT_TRUE(
        text.starts_with("\r\nUsage: <executable filename> -f file_name -c conn_type "
                         "-p port_num -b bps\r\n\r\nParameters:\r\n"));
    EXPECT_NE(text.find("-p port_num\t: An integer between 1 and 100.  Do not include the word "
                        "\"com\"\r\n"),
              std::string_view::npos);
    EXPECT_TRUE(
        text.ends_with("-b bps\t\t: Bits per second.  One of the following: 57600 | "
                       "115200\r\n\t\t: (Needed only when in serial mode).\r\n"));
    std::size_t nLines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++nLines;
            // The text begins with a carriage return, as checked above, so i is at least 1 here
            // and i - 1 stays inside it.
            EXPECT_EQ(text[i - 1], '\r');
        }
    }
    EXPECT_EQ(nLines, 12u);
    const std::string terminal = UsageTextForTerminal();
    EXPECT_EQ(terminal.find('\r'), std::string::npos);
    // The terminal form drops the carriage return of each of the 12 lines and nothing else.
    EXPECT_EQ(terminal.size(), text.size() - 12);
    EXPECT_EQ(kUsageCaption, "File Download Command Line Help");
}

TEST(LoaderSettings, DefaultsBitRatesAndStatusLine) {
    VirtualClock clock;
    CSimHidBus bus(clock);
    LoaderSettings settings(bus, clock);
    EXPECT_EQ(settings.m_nConnectMode, 1);
    EXPECT_EQ(settings.m_nSerialPortNum, 1);
    EXPECT_EQ(settings.m_nVComPortNum, 1);
    EXPECT_EQ(BitsPerSecondFromIndex(settings.m_nBitsPerSecondIndex), 57600);
    EXPECT_TRUE(settings.m_bSetFactoryDefs);

    const int kRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(BitsPerSecondFromIndex(i), kRates[i]);
    }
    // An index on either side of the table's range 0 to 7 gives 0 instead of reading outside it.
    EXPECT_EQ(BitsPerSecondFromIndex(-1), 0);
    EXPECT_EQ(BitsPerSecondFromIndex(8), 0);

    SetCurrentLanguage(Language::English);
    settings.m_readerInfo.m_nSerialNumber = 1234567;
    settings.m_readerInfo.m_nAppVersion = 310;
    settings.m_readerInfo.m_nBootVersion = 105;
    settings.m_readerInfo.m_nRadioVersion = 7;
    char szLine[200];
    settings.FormatStatusLine(szLine, sizeof szLine);
    // Numbers are padded with zeros to the widths in catalogue text 11: ten digits for the reader
    // ID, four for each version, so 310 becomes 0310.
    EXPECT_STREQ(szLine, "\nMode: USB; Reader ID: 0001234567; Versions: 0310/0105/0007");
}

}  // namespace
