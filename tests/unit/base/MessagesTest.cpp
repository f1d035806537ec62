// SPDX-License-Identifier: MIT
#include "core/base/Messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/Catalogue.h"
#include "core/base/ConnectMode.h"

namespace {

// Pins the exact texts built from a ReaderStatus or a ReaderInfo, and what is left out or cut when
// the buffer is small. The helpers hand a formatter a buffer one byte larger than the size they
// name, check that this last byte is untouched and return the text up to its terminator. Expected
// texts come from the English catalogue while the formatters follow the current language, so the
// fixture selects English before each of its tests.
constexpr std::size_t kMessageSize = 200;

// strncpy cuts a long text one byte short of the field and fills the unused part with zeros. The
// last byte is not written here and keeps whatever ReaderStatus starts with.
ReaderStatus Status(int nCode, char cResponseType = 0, const std::string& strText = {},
                    int nValue = 0) {
    ReaderStatus status;
    status.m_nCode = nCode;
    status.m_cResponseType = cResponseType;
    status.m_nValue = nValue;
    std::strncpy(status.m_szText, strText.c_str(), sizeof status.m_szText - 1);
    return status;
}

// The '#' fill exposes a missing terminator, since the returned text would then run on into '#'
// characters. nSize must be at least 1: with 0 nothing is written and the result would be "#".
std::string StatusMessage(const ReaderStatus& status, std::size_t nSize = kMessageSize) {
    std::string buffer(nSize + 1, '#');  // one guard byte past the caller's size
    FormatStatusMessage(status, buffer.data(), nSize);
    EXPECT_EQ(buffer[nSize], '#') << "wrote past the buffer";
    return buffer.c_str();
}

std::string EngineMessage(const ReaderStatus& status, std::size_t nSize = kMessageSize) {
    std::string buffer(nSize + 1, '#');
    FormatEngineMessage(status, buffer.data(), nSize);
    EXPECT_EQ(buffer[nSize], '#') << "wrote past the buffer";
    return buffer.c_str();
}

// Reads the English text whatever the current language is, so comparing it with a formatter's
// output only works while English is selected.
std::string Text(int nId) {
    return std::string(CatalogText(nId, Language::English));
}

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentLanguage(Language::English); }
};

TEST_F(MessagesTest, EachCodeSelectsItsText) {
    struct Case {
        int nCode;
        int nStatusText;  // from FormatStatusMessage
        int nEngineText;  // from FormatEngineMessage
    };
    // 37 is the text for a code the formatter does not know, so most rows check that one formatter
    // rejects the other's codes. Codes 12, 23 and 102 are missing because they add a suffix and
    // have their own tests. Status texts are not a fixed step from the code: 11 gives 23, but 13
    // gives 26, as code 12 uses both 24 and 25.
    const Case cases[] = {
        {0, 12, 37},   {1, 13, 37},         {4, 16, 37},   {11, 23, 37},  {13, 26, 37},
        {14, 27, 37},  {21, 34, 37},        {22, 35, 37},  {24, 37, 37},  {25, 37, 37},
        {99, 37, 37},  {-1, 37, 37},        {100, 37, 70}, {101, 37, 72}, {103, 37, 71},
        {104, 37, 77}, {105, 37, 78},       {106, 37, 81}, {107, 37, 80}, {108, 37, 79},
        {109, 37, 37}, {INT32_MIN, 37, 37},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusMessage(Status(c.nCode)), Text(c.nStatusText)) << "code " << c.nCode;
        EXPECT_EQ(EngineMessage(Status(c.nCode)), Text(c.nEngineText)) << "code " << c.nCode;
    }
    // The table compares catalogue entries by number only; this literal ties number 37 to its
    // wording.
    EXPECT_EQ(StatusMessage(Status(24)), "Unknown error condition.");
}

TEST_F(MessagesTest, UnexpectedResponseAddsTypeAndTextWhenTheyFit) {
    const std::string s24 = Text(24);
    const std::string s25 = Text(25);  // 71 characters
    ASSERT_EQ(s25.size(), 71u);
    // Without a response type the shorter text 24 is chosen, and the reader's "ABC" is dropped.
    EXPECT_EQ(StatusMessage(Status(12, 0, "ABC")), s24);
    EXPECT_EQ(StatusMessage(Status(12, 'x')), s25 + "x ");
    EXPECT_EQ(StatusMessage(Status(12, 'x', "ABC")), s25 + "x ABC");
    EXPECT_EQ(StatusMessage(Status(12, 'x', "ABC")).size(), 76u);
    // The text goes in while 71 + N + 5 stays below the buffer size: N = 123 at 200.
    const std::string s123(123, 'T');
    const std::string s124(124, 'T');
    // With 123 characters the sum is 71 + 123 + 5 = 199, below 200. One more makes it 200, and the
    // text is then left out whole rather than cut, while the type stays.
    EXPECT_EQ(StatusMessage(Status(12, 'x', s123)), s25 + "x " + s123);
    EXPECT_EQ(StatusMessage(Status(12, 'x', s124)), s25 + "x ");
    // The type and its space go in while 71 + 5 stays below the buffer size.
    EXPECT_EQ(StatusMessage(Status(12, 'x', "ABC"), 76), s25);
    // At 77 the type fits, as 76 is below 77, but "ABC" does not, as 71 + 3 + 5 = 79. At 81 both
    // go in.
    EXPECT_EQ(StatusMessage(Status(12, 'x', "ABC"), 77), s25 + "x ");
    EXPECT_EQ(StatusMessage(Status(12, 'x', "ABC"), 81), s25 + "x ABC");
    // When even the base text is too long it is cut: 29 characters and the terminator fill the 30
    // bytes.
    EXPECT_EQ(StatusMessage(Status(12, 'x'), 30), s25.substr(0, 29));
}

TEST_F(MessagesTest, UnexpectedResponseReadsAnUnterminatedTextNoFurtherThanItsField) {
    ReaderStatus status = Status(12, 'x');
    // Overwrites the terminator too, so a plain string read would run past the end of the field.
    std::memset(status.m_szText, 'T', sizeof status.m_szText);
    // One more than 71 + N + 5 for a text filling the whole field, so the fit rule cannot be what
    // limits the length seen in the result.
    const std::size_t nSize = 71 + sizeof status.m_szText + 6;
    EXPECT_EQ(StatusMessage(status, nSize), Text(25) + "x " + std::string(255, 'T'));
}

TEST_F(MessagesTest, UnsupportedCommandAddsASpaceAndTheCharacter) {
    const std::string s36 = Text(36);
    EXPECT_EQ(StatusMessage(Status(23, 0, "", 'Q')), s36 + " Q");
    // Two spaces stand before the Q: the catalogue text ends in one and the suffix brings its own.
    EXPECT_EQ(StatusMessage(Status(23, 0, "", 'Q')),
              "The following command type is unsupported:  Q");
    // The suffix goes in whole or not at all.
    EXPECT_EQ(StatusMessage(Status(23, 0, "", 'Q'), s36.size() + 3), s36 + " Q");
    // The suffix takes two characters and the terminator one, so size + 3 is the smallest buffer
    // that shows it.
    EXPECT_EQ(StatusMessage(Status(23, 0, "", 'Q'), s36.size() + 2), s36);
    EXPECT_EQ(StatusMessage(Status(23, 0, "", 'Q'), 10), s36.substr(0, 9));
}

TEST_F(MessagesTest, BadZipSubfolderAddsTheFolderOnlyWhenItFits) {
    const std::string s73 = Text(73);
    ASSERT_EQ(s73.size(), 142u);
    const std::string folder57 = "/home/user/.cache/pellorin/plr/" + std::string(26, 'f');
    const std::string folder58 = folder57 + "g";
    ASSERT_EQ(folder57.size(), 57u);
    // 142 + 57 = 199 characters plus the terminator fill the 200 bytes exactly. With 58 the folder
    // is dropped whole, since a shortened path would name a different folder.
    EXPECT_EQ(EngineMessage(Status(102, 0, folder57)), s73 + folder57);
    EXPECT_EQ(EngineMessage(Status(102, 0, folder57)).size(), 199u);
    EXPECT_EQ(EngineMessage(Status(102, 0, folder58)), s73);
    EXPECT_EQ(EngineMessage(Status(102, 0, "")), s73);
    EXPECT_EQ(EngineMessage(Status(102, 0, folder57), 50), s73.substr(0, 49));
}

TEST_F(MessagesTest, TinyBuffersStayTerminatedAndZeroIsLeftAlone) {
    // One status with a plain text and one for each kind of suffix, so that every way of appending
    // meets the tiny sizes.
    for (const ReaderStatus& status :
         {Status(0), Status(12, 'x', "ABC"), Status(23, 0, "", 'Q'), Status(102, 0, "/tmp")}) {
        EXPECT_EQ(StatusMessage(status, 1), "");
        EXPECT_EQ(EngineMessage(status, 1), "");
        // A size of 0 leaves no room even for the terminator, so the byte must keep its '#'. A
        // size of 1 holds the terminator alone.
        char c = '#';
        FormatStatusMessage(status, &c, 0);
        FormatEngineMessage(status, &c, 0);
        EXPECT_EQ(c, '#');
    }
}

std::string StatusLine(int nMode, const ReaderInfo& info, std::size_t nSize = kMessageSize) {
    std::string buffer(nSize + 1, '#');
    FormatStatusLine(nMode, info, buffer.data(), nSize);
    EXPECT_EQ(buffer[nSize], '#') << "wrote past the buffer";
    return buffer.c_str();
}

TEST_F(MessagesTest, StatusLineNamesModeReaderAndVersions) {
    ReaderInfo reader;
    reader.m_nSerialNumber = 1234567;
    reader.m_nAppVersion = 310;
    reader.m_nBootVersion = 105;
    reader.m_nRadioVersion = 7;
    ReaderInfo bigSerial;
    bigSerial.m_nSerialNumber = 9876543210;  // above 2147483647
    struct Case {
        int nMode;
        ReaderInfo info;
        const char* szLine;
    };
    // The serial number is padded to ten digits and each version to four. Mode 7 matches no
    // connection and is shown as None, with the reader's numbers still printed.
    const Case cases[] = {
        {CONNECT_NONE, {}, "\nMode: None; Reader ID: 0000000000; Versions: 0000/0000/0000"},
        {CONNECT_USB, reader, "\nMode: USB; Reader ID: 0001234567; Versions: 0310/0105/0007"},
        {CONNECT_SERIAL, bigSerial,
         "\nMode: RS-232; Reader ID: 9876543210; Versions: 0000/0000/0000"},
        {CONNECT_VCOM, {}, "\nMode: USB VCom; Reader ID: 0000000000; Versions: 0000/0000/0000"},
        {7, reader, "\nMode: None; Reader ID: 0001234567; Versions: 0310/0105/0007"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusLine(c.nMode, c.info), c.szLine) << "mode " << c.nMode;
    }
    // The line break and "Mode: USB" are 10 characters, which with the terminator make 11.
    EXPECT_EQ(StatusLine(CONNECT_USB, reader, 11), "\nMode: USB");
}

TEST_F(MessagesTest, StatusLineInGermanAndJapanese) {
    ReaderInfo reader;
    reader.m_nSerialNumber = 1234567;
    reader.m_nAppVersion = 310;
    SetCurrentLanguage(Language::German);
    EXPECT_EQ(StatusLine(CONNECT_NONE, reader),
              "\nModus: Keiner; Leser-ID: 0001234567; Versionen: 0310/0000/0000");
    SetCurrentLanguage(Language::Japanese);
    EXPECT_EQ(StatusLine(CONNECT_USB, reader),
              "\nモード: USB; リーダー ID: 0001234567; バージョン: 0310/0000/0000");
    // Cut where a character begins, never inside one.
    const std::string line = StatusLine(CONNECT_USB, reader, 6);
    // Six bytes leave five for text. The line break takes one and the first character three; the
    // fifth byte could hold only part of the next character, so it stays unused.
    EXPECT_EQ(line, "\nモ");
    // The language outlives the test, and a test without this fixture could otherwise start in
    // Japanese.
    SetCurrentLanguage(Language::English);
}

}  // namespace
