// SPDX-License-Identifier: MIT
// How a plan is shown: lines for a person, or one JSON object (--json, event "plan").
#pragma once

#include <string>

#include "core/engine/plan/PlanReport.h"

struct PlanShown {
    int nMode = 0;
    std::string strFileName;
    std::string strFilePath;
    std::string strDevice;   // the serial device path; empty for USB
    bool bFromText = false;  // the identity came from --identity
};

std::string PlanText(const PlanReport& report, const PlanShown& shown);
// One line: the object and a line feed.
std::string PlanJson(const PlanReport& report, const PlanShown& shown);
