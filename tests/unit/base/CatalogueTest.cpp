// SPDX-License-Identifier: MIT
#include "core/base/Catalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Guards the message catalogue: which numbers have a text in each language, which English texts
// are fixed to the byte, and which features a translation must share with them. Small helpers
// reduce a text to its format conversions or filter patterns, so that languages can be compared
// without their wording. Further tests cover copying into fixed buffers and choosing a language
// from the environment. The current language is shared by the whole process, so tests that change
// it set English again at the end.
constexpr Language kLanguages[] = {Language::English, Language::German, Language::Japanese};

// The three ranges hold 37, 12 and 12 numbers, 61 in total. The gaps between them are deliberate;
// the next test probes their edges, for example 38, 49, 62 and 69.
std::vector<int> AllIds() {
    std::vector<int> ids;
    for (const auto& [nFirst, nLast] : {std::pair{1, 37}, {50, 61}, {70, 81}}) {
        for (int nId = nFirst; nId <= nLast; ++nId) {
            ids.push_back(nId);
        }
    }
    return ids;
}

// The conversions of a format text, in order ("%s%010d%04d...").
std::string Conversions(std::string_view text) {
    std::string result;
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
        // A conversion runs from its '%' to the next 's' or 'd', so flags and width are kept: "ID:
        // %010d; %s" gives "%010d%s".
        const std::size_t nEnd = text.find_first_of("sd", i);
        result += text.substr(i, nEnd - i + 1);
    }
    return result;
}

// The pattern lists of a file filter: every second field between the bars.
std::vector<std::string> FilterPatterns(std::string_view filter) {
    std::vector<std::string> patterns;
    std::size_t nField = 0;
    // With "A|*.a|B|*.b||" the fields are A, *.a, B, *.b and an empty one; the odd positions 1 and
    // 3 are the patterns. The text must end with a bar: with none left, nBar would be npos and
    // nBar + 1 would wrap to 0, starting the scan again.
    for (std::size_t nStart = 0; nStart < filter.size(); ++nField) {
        const std::size_t nBar = filter.find('|', nStart);
        if (nField % 2 == 1) {
            patterns.emplace_back(filter.substr(nStart, nBar - nStart));
        }
        nStart = nBar + 1;
    }
    return patterns;
}

TEST(Catalogue, EveryLanguageHoldsExactlyTheProgramsIds) {
    for (Language language : kLanguages) {
        for (int nId : AllIds()) {
            EXPECT_FALSE(CatalogText(nId, language).empty()) << "id " << nId;
        }
        // A number without a text yields an empty view, not an error. The list takes values just
        // outside each range as well as zero, a negative and a distant one.
        for (int nId : {0, -1, 38, 49, 62, 69, 82, 201}) {
            EXPECT_TRUE(CatalogText(nId, language).empty()) << "id " << nId;
        }
    }
}

TEST(Catalogue, EnglishTextsAreKeptLetterForLetter) {
    struct Case {
        int nId;
        const char* szText;
    };
    const Case cases[] = {
        {11, "\nMode: %s; Reader ID: %010d; Versions: %04d/%04d/%04d"},
        {25, "The following response type was unexpectedly received from the reader: "},
        {35, "Unable to retrieve the requested reader settinyygs."},
        {36, "The following command type is unsupported: "},
        {73,
         "The upzip folder contains an invalid subfolder.  Please remove the following temporary "
         "folder manually and then retry the .zip file download:\n"},
        {81,
         "The .bdl file cannot be downloaded because of an OEM ID mismatch problem.  Please "
         "verify that the reader is in Bootloader mode."},
        {61, "..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CatalogText(c.nId, Language::English), c.szText) << "id " << c.nId;
    }
    // The sizes are bytes and include the trailing space of 25 and the trailing newline of 73,
    // since other text is appended directly after them.
    EXPECT_EQ(CatalogText(25, Language::English).size(), 71u);
    EXPECT_EQ(CatalogText(73, Language::English).size(), 142u);
    const std::string_view filter = CatalogText(60, Language::English);
    EXPECT_TRUE(filter.starts_with("Downloadable files (*.adl; *.bdl; "));
    EXPECT_TRUE(filter.ends_with("|All files (*.*)|*.*||"));
}

// What the messages and the status line build on must survive translation.
TEST(Catalogue, TranslationsKeepTheShapeTheCodeRelies) {
    const std::string_view english60 = CatalogText(60, Language::English);
    for (Language language : {Language::German, Language::Japanese}) {
        // Text 11 is a printf-style format filled with one string and four integers. A translation
        // that reordered or changed a conversion would make the arguments no longer match.
        EXPECT_EQ(Conversions(CatalogText(11, language)), "%s%010d%04d%04d%04d");
        EXPECT_TRUE(CatalogText(11, language).starts_with('\n'));
        EXPECT_TRUE(CatalogText(25, language).ends_with(": "));
        EXPECT_TRUE(CatalogText(36, language).ends_with(": "));
        EXPECT_TRUE(CatalogText(73, language).ends_with('\n'));
        EXPECT_TRUE(CatalogText(60, language).ends_with("||"));
        // Descriptions may be translated, but the patterns select the files and have to be the
        // same, in the same order.
        EXPECT_EQ(FilterPatterns(CatalogText(60, language)), FilterPatterns(english60));
        // Room for a folder of 40 bytes after string 73 in a 200-byte message.
        EXPECT_LT(CatalogText(73, language).size() + 40, 200u);
        // Names and marks that read the same in every language may stay as they are.
        const std::set<int> sameEverywhere = {8, 9, 10, 58, 59, 61};
        for (int nId : AllIds()) {
            if (!sameEverywhere.contains(nId)) {
                // Equality with the English text outside the exempt set is taken as a sign that an
                // entry was left untranslated.
                EXPECT_NE(CatalogText(nId, language), CatalogText(nId, Language::English))
                    << "id " << nId << " is not translated";
            }
        }
    }
}

// The size counts the terminator and the result does not: size 5 gives "File" and 4. The byte at
// index 5 keeps its 'x', which shows that nothing is written past the given size.
TEST(Catalogue, LoadTextCutsToTheBufferAndTerminates) {
    SetCurrentLanguage(Language::English);
    char szBuffer[8];
    std::memset(szBuffer, 'x', sizeof szBuffer);
    EXPECT_EQ(LoadText(3, szBuffer, 5), 4u);  // "File Download"
    EXPECT_STREQ(szBuffer, "File");
    EXPECT_EQ(szBuffer[5], 'x');
    EXPECT_EQ(LoadText(3, szBuffer, 1), 0u);
    EXPECT_STREQ(szBuffer, "");
    // An unknown number still terminates the buffer, so the caller finds an empty string and not
    // old content.
    EXPECT_EQ(LoadText(999, szBuffer, sizeof szBuffer), 0u);
    EXPECT_STREQ(szBuffer, "");
    szBuffer[0] = 'x';
    // With size 0 there is no room even for the terminator, so the buffer must stay as it was.
    EXPECT_EQ(LoadText(3, szBuffer, 0), 0u);
    EXPECT_EQ(szBuffer[0], 'x');
}

TEST(Catalogue, LoadTextNeverSplitsACharacter) {
    SetCurrentLanguage(Language::Japanese);
    const std::string_view text = CatalogText(7);  // "なし": two characters of three bytes
    ASSERT_EQ(text.size(), 6u);
    char szBuffer[16];
    for (std::size_t nSize = 1; nSize <= 7; ++nSize) {
        const std::size_t nLength = LoadText(7, szBuffer, nSize);
        // One byte goes to the terminator, and the rest is rounded down to whole three-byte
        // characters. Size 6 leaves 5 bytes, so one character (3) fits; size 7 leaves 6, so both
        // do.
        EXPECT_EQ(nLength, (nSize - 1) / 3 * 3) << "size " << nSize;
        EXPECT_EQ(std::string_view(szBuffer), text.substr(0, nLength));
    }
    SetCurrentLanguage(Language::English);
}

// Restores the locale variables around each case.
class LanguageFromEnvironmentTest : public ::testing::Test {
protected:
    // TearDown pairs these names with m_saved by index, so both must keep the same order.
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override {
        for (const char* szName : kNames) {
            const char* szValue = std::getenv(szName);
            // Copied into a string because a later setenv may invalidate the pointer from getenv.
            // nullopt keeps an unset variable apart from one that is set but empty.
            m_saved.push_back(szValue ? std::optional<std::string>(szValue) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            Set(kNames[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
        }
    }
    // A null value removes the variable, since setenv needs a string. This lets a test row, and
    // the restoring code, express "unset".
    static void Set(const char* szName, const char* szValue) {
        if (szValue != nullptr) {
            setenv(szName, szValue, 1);
        } else {
            unsetenv(szName);
        }
    }

    std::vector<std::optional<std::string>> m_saved;
};

// The first non-empty one of LC_ALL, LC_MESSAGES and LANG gives the locale. If there is none, or
// it is C or POSIX, the result is English; otherwise the first non-empty entry of LANGUAGE
// overrides it. So LANGUAGE=de with LC_ALL=C gives English, although LANG asks for German.
TEST_F(LanguageFromEnvironmentTest, FollowsLanguageThenLocaleVariables) {
    struct Case {
        const char* szLanguage;
        const char* szLcAll;
        const char* szLcMessages;
        const char* szLang;
        Language expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, Language::English},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", Language::German},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
        {nullptr, nullptr, nullptr, "fr_FR.UTF-8", Language::English},
        {nullptr, nullptr, "ja_JP", "de_DE", Language::Japanese},
        {nullptr, "de_AT", "ja_JP", "en_US", Language::German},
        {nullptr, "", "", "de_CH", Language::German},  // empty counts as unset
        {"ja:de", nullptr, nullptr, "de_DE", Language::Japanese},
        {"fr:de", nullptr, nullptr, "de_DE", Language::English},  // the first entry decides
        {":de", nullptr, nullptr, "en_US", Language::German},
        {"de", "ja_JP", nullptr, nullptr, Language::German},
        // The C locale means untranslated texts; LANGUAGE does not count then.
        {"de", nullptr, nullptr, nullptr, Language::English},
        {"de", "C", nullptr, "de_DE", Language::English},
        {"ja", nullptr, nullptr, "C.UTF-8", Language::English},
        {"ja", nullptr, nullptr, "POSIX", Language::English},
    };
    for (const Case& c : cases) {
        // Every row writes or removes all four variables, so neither the previous row nor the
        // machine's own locale affects the result.
        Set("LANGUAGE", c.szLanguage);
        Set("LC_ALL", c.szLcAll);
        Set("LC_MESSAGES", c.szLcMessages);
        Set("LANG", c.szLang);
        EXPECT_EQ(LanguageFromEnvironment(), c.expected)
            << (c.szLanguage ? c.szLanguage : "-") << " " << (c.szLcAll ? c.szLcAll : "-") << " "
            << (c.szLcMessages ? c.szLcMessages : "-") << " " << (c.szLang ? c.szLang : "-");
    }
}

// The lookup without a language argument must follow each change of the current language, not keep
// the one from its first use.
TEST(Catalogue, CurrentLanguageServesTheLookupByNumber) {
    SetCurrentLanguage(Language::German);
    EXPECT_EQ(CatalogText(37), CatalogText(37, Language::German));
    SetCurrentLanguage(Language::English);
    EXPECT_EQ(CatalogText(37), "Unknown error condition.");
}

}  // namespace
