// SPDX-License-Identifier: MIT
// Repair, scan and formatting of the identity text, the reply to 'I'.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/link/IdentityText.h"

namespace {

struct IdentityCase {
    const char* szName;
    std::string strText;  // up to the whole buffer; a text of 255 characters has no terminator
    ReaderInfo expected;
};

ReaderInfo Info(int nApp, int nBoot, int nRadio, std::int64_t nSerial, bool bApp, int nOem,
                bool bSecond, int nFs) {
    ReaderInfo info;
    info.m_nAppVersion = nApp;
    info.m_nBootVersion = nBoot;
    info.m_nRadioVersion = nRadio;
    info.m_nSerialNumber = nSerial;
    info.m_bAppMode = bApp;
    info.m_nOemId = nOem;
    info.m_bSecondFamily = bSecond;
    info.m_nFileSystemVersion = nFs;
    return info;
}

// What the record holds before the scan, so that fields the scan does not reach show.
const ReaderInfo kBefore = Info(11, 22, 33, 44, true, 55, true, 66);

class IdentityTextTest : public testing::TestWithParam<IdentityCase> {};

TEST_P(IdentityTextTest, RepairsAndScansIntoTheRecord) {
    const IdentityCase& c = GetParam();
    char szText[kIdentityTextBufferSize] = {};
    std::memcpy(szText, c.strText.data(), c.strText.size());
    ReaderInfo info = kBefore;
    info.m_bPacketMode = true;

    RepairIdentityText(szText);
    ScanIdentityText(szText, info);

    ReaderInfo expected = c.expected;
    expected.m_bPacketMode = true;  // never touched by the scan
    EXPECT_EQ(info, expected);

    // The text formatted from the record reads back as the same record.
    char szFormatted[kIdentityTextBufferSize] = {};
    FormatIdentityText(info, szFormatted);
    ReaderInfo again;
    again.m_bPacketMode = true;
    ScanIdentityText(szFormatted, again);
    EXPECT_EQ(again, info) << szFormatted;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IdentityTextTest,
    testing::Values(
        IdentityCase{"AllFields", "0310010500071234567890A05D0016",
                     Info(310, 105, 7, 1234567890, true, 5, true, 16)},
        IdentityCase{"OtherLetters", "0310010500071234567890B05C0016",
                     Info(310, 105, 7, 1234567890, false, 5, false, 16)},
        IdentityCase{"HyphensInRadio", "03100105----1234567890A05D0016",
                     Info(310, 105, 0, 1234567890, true, 5, true, 16)},
        IdentityCase{"TenDigitSerialAboveInt32", "0310010500079999999999A05D0016",
                     Info(310, 105, 7, 9999999999LL, true, 5, true, 16)},
        IdentityCase{"NonDigitOemAndFileSystem", "0310010500071234567890AxxDyyyy",
                     Info(310, 105, 7, 1234567890, true, 0, true, 0)},
        // The scan stops at the missing mode letter: OEM ID and file-system version stay.
        IdentityCase{"Empty", "", Info(0, 0, 0, 0, false, 55, false, 66)},
        IdentityCase{"OnlyAppVersion", "0310", Info(310, 0, 0, 0, false, 55, false, 66)},
        IdentityCase{"NoTerminatorInBuffer", std::string(kIdentityTextBufferSize, 'x'),
                     Info(0, 0, 0, 0, false, 0, false, 0)}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return info.param.szName; });

}  // namespace
