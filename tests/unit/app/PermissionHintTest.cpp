// SPDX-License-Identifier: MIT
#include "core/app/PermissionHint.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/base/ConnectMode.h"

namespace {

// Checks the advice text returned for a failed device open, chosen by connect mode and errno. The
// table-driven suite passes English explicitly and expects either a fragment of the text or an
// empty string, with EACCES on a USB, serial or VCom mode as the combination that yields text. The
// plain tests then compare languages and exercise the two-argument call, which depends on the
// process-wide current language and therefore saves and restores it.
struct HintCase {
    const char* szName;
    int nMode;
    int nErrno;
    const char* szMustContain;  // nullptr: the hint must be empty
};

class PermissionHintCases : public ::testing::TestWithParam<HintCase> {};

// Searches for a fragment instead of comparing the whole text, so the wording around it may
// change. Two rows with the same mode and errno, such as the two for USB with EACCES, pin two
// fragments of one hint.
TEST_P(PermissionHintCases, NamesTheRemedyOnlyForRefusedOpens) {
    const HintCase& c = GetParam();
    const std::string hint = PermissionHint(c.nMode, c.nErrno, Language::English);
    if (c.szMustContain == nullptr) {
        EXPECT_EQ(hint, "");
    } else {
        EXPECT_NE(hint.find(c.szMustContain), std::string::npos) << hint;
    }
}

// The lambda makes szName the suffix of the test's name, so googletest needs it to be unique in
// this list and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    ModesAndErrnos, PermissionHintCases,
    ::testing::Values(HintCase{"UsbNamesTheRule", CONNECT_USB, EACCES, "70-pellorin.rules"},
                      HintCase{"UsbAsksForReplug", CONNECT_USB, EACCES, "plug it in again"},
                      HintCase{"SerialNamesTheGroup", CONNECT_SERIAL, EACCES, "dialout"},
                      HintCase{"SerialAsksForLogin", CONNECT_SERIAL, EACCES, "log in again"},
                      HintCase{"VComNamesTheGroup", CONNECT_VCOM, EACCES, "dialout"},
                      // Other failures have their own causes; a permission hint would mislead.
                      HintCase{"UsbNoErrno", CONNECT_USB, 0, nullptr},
                      HintCase{"UsbNoDevice", CONNECT_USB, ENOENT, nullptr},
                      HintCase{"UsbEperm", CONNECT_USB, EPERM, nullptr},
                      HintCase{"SerialBusy", CONNECT_SERIAL, EBUSY, nullptr},
                      HintCase{"VComGone", CONNECT_VCOM, ENODEV, nullptr},
                      HintCase{"NoMode", CONNECT_NONE, EACCES, nullptr},
                      HintCase{"UnknownMode", 4, EACCES, nullptr},
                      HintCase{"NegativeMode", -1, EACCES, nullptr}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return info.param.szName; });

TEST(PermissionHint, EveryLanguageHasTwoDistinctOneLineHints) {
    for (Language language : {Language::English, Language::German, Language::Japanese}) {
        const std::string usb = PermissionHint(CONNECT_USB, EACCES, language);
        const std::string serial = PermissionHint(CONNECT_SERIAL, EACCES, language);
        EXPECT_FALSE(usb.empty());
        EXPECT_FALSE(serial.empty());
        EXPECT_NE(usb, serial);
        EXPECT_EQ(usb.find('\n'), std::string::npos);
        EXPECT_EQ(serial.find('\n'), std::string::npos);
        // The file and group names are what the user types; no translation may change them.
        EXPECT_NE(usb.find("70-pellorin.rules"), std::string::npos);
        EXPECT_NE(serial.find("dialout"), std::string::npos);
    }
    EXPECT_NE(PermissionHint(CONNECT_USB, EACCES, Language::German),
              PermissionHint(CONNECT_USB, EACCES, Language::English));
    EXPECT_NE(PermissionHint(CONNECT_USB, EACCES, Language::Japanese),
              PermissionHint(CONNECT_USB, EACCES, Language::English));
}

// German works as the probe because the test above shows that its text differs from the English
// one for USB.
TEST(PermissionHint, FollowsTheCurrentLanguage) {
    const Language saved = CurrentLanguage();
    SetCurrentLanguage(Language::German);
    EXPECT_EQ(PermissionHint(CONNECT_VCOM, EACCES),
              PermissionHint(CONNECT_VCOM, EACCES, Language::German));
    // EXPECT_EQ does not leave the function on a mismatch, so the saved language is put back after
    // a failed comparison too.
    SetCurrentLanguage(saved);
}

}  // namespace
