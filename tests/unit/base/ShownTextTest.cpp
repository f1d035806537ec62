// SPDX-License-Identifier: MIT
// Names shown with their control characters written out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/ShownText.h"

namespace {

TEST(ShownText, ControlCharactersAreWrittenOutAndTheRestStays) {
    struct Case {
        std::string strName;
        std::string strShown;
    };
    const std::vector<Case> cases = {
        {"logo.img", "logo.img"},
        {"sub\\d.img", "sub\\d.img"},
        {"a\nThe file was successfully downloaded.", "a\\nThe file was successfully downloaded."},
        {"a\r\n\tb", "a\\r\\n\\tb"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[2Jclear\x7f", "\\x1B[2Jclear\\x7F"},
        // UTF-8 letters stay; the C1 controls, encoded or as stray bytes, are written out.
        {"Gr\xc3\xbc\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac.img",
         "Gr\xc3\xbc\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac.img"},
        {"x\xc2\x9b"
         "1m",
         "x\\u009B1m"},
        {"x\x9b"
         "1m",
         "x\\x9B1m"},
        {"latin\xe9.img", "latin\xe9.img"},  // a stray letter byte is no control
        {"cut\xe6\x97", "cut\xe6\\x97"},     // a cut character leaves stray bytes
        // An overlong form of U+009B is no character: its bytes are stray.
        {"x\xe0\x82\x9b", "x\xe0\\x82\\x9B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeControlCharacters(c.strName), c.strShown) << c.strShown;
    }
}

// A reader's text is shown as valid UTF-8: controls and every byte outside a well-formed
// character are written out, and showing it twice changes nothing.
TEST(ShownText, ReaderTextKeepsOnlyWellFormedCharacters) {
    struct Case {
        std::string strReply;
        std::string strShown;
    };
    const std::vector<Case> cases = {
        {"BC2", "BC2"},
        {"\x1b]0;owned\x07\x1b[2J\rrow\n", "\\x1B]0;owned\\x07\\x1B[2J\\rrow\\n"},
        {"Gr\xc3\xbc\xc3\x9f \xe6\x97\xa5 \xf0\x9f\x98\x80",
         "Gr\xc3\xbc\xc3\x9f \xe6\x97\xa5 \xf0\x9f\x98\x80"},
        {"latin\xe9", "latin\\xE9"},
        {"\xff\xfe", "\\xFF\\xFE"},
        {"\xc3(", "\\xC3("},                           // lead byte without its continuation
        {"\xc0\xaf", "\\xC0\\xAF"},                    // overlong '/'
        {"\xe0\x82\x9b", "\\xE0\\x82\\x9B"},           // overlong U+009B
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
        {"x\xc2\x9b"
         "1m",
         "x\\u009B1m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeReaderText(c.strReply), c.strShown) << c.strShown;
        EXPECT_EQ(EscapeReaderText(c.strShown), c.strShown) << c.strShown;
    }
}

// A length bound cuts before the first character that would not fit whole.
TEST(ShownText, ReaderTextEndsBeforeTheFirstCharacterThatDoesNotFit) {
    EXPECT_EQ(EscapeReaderText("ab\x1b!", 5), "ab");
    EXPECT_EQ(EscapeReaderText("ab\x1b!", 6), "ab\\x1B");
    EXPECT_EQ(EscapeReaderText("ab\xe6\x97\xa5", 4), "ab");
    EXPECT_EQ(EscapeReaderText("ab\xe6\x97\xa5", 5), "ab\xe6\x97\xa5");
    EXPECT_EQ(EscapeReaderText(std::string(100, '\x1b'), 253),
              EscapeReaderText(std::string(63, '\x1b')));
    EXPECT_EQ(EscapeReaderText("abc", 0), "");
}

}  // namespace
