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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeControlCharacters(c.strName), c.strShown) << c.strShown;
    }
}

}  // namespace
