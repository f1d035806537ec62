// SPDX-License-Identifier: MIT
// The plan as shown: the reader's radio chip answer is its own text, written out as shown text.
#include "cli/output/PlanOutput.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "unit/engine/EngineTestSupport.h"

namespace {

using enginetest::kHostileReplyShown;
using enginetest::kHostileReplyText;

TEST(PlanOutput, TheRadioChipAnswerIsShownWrittenOut) {
    PlanReport report;
    report.bPackage = true;
    report.strRadioChip = kHostileReplyText;
    PlanShown shown;
    shown.strFileName = "radio.zip";
    const std::string strText = PlanText(report, shown);
    EXPECT_NE(strText.find("\nRadio chip: " + kHostileReplyShown + "\n"), std::string::npos)
        << strText;
    EXPECT_EQ(nlohmann::json::parse(PlanJson(report, shown))["radio_chip"], kHostileReplyShown);
}

}  // namespace
