// SPDX-License-Identifier: MIT
// How a plan is shown: lines for a person, or one JSON object (--json, event "plan").
#pragma once

#include <string>
#include <vector>

#include "core/engine/plan/PlanReport.h"

struct PlanShown {
    int nMode = 0;
    std::string strFileName;
    std::string strFilePath;
    std::string strDevice;   // the serial device path; empty for USB (but with several readers)
    bool bFromText = false;  // the identity came from --identity
    std::string strUsbPath;  // several readers: the reader's USB port path; empty otherwise
};

std::string PlanText(const PlanReport& report, const PlanShown& shown);
// One line: the object and a line feed.
std::string PlanJson(const PlanReport& report, const PlanShown& shown);

// The plans of several readers (labels[i] names the reader of reports[i]) taken together: the
// longest total and which reader's it is, and the code of the first reader in list order whose
// download would fail, or that all would succeed.
std::string PlansTotalText(const std::vector<PlanReport>& reports,
                           const std::vector<std::string>& labels);
