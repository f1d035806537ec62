// SPDX-License-Identifier: MIT
// The ordered steps that download one file, as the file rules choose them.
#pragma once

enum DownloadStep : int {
    STEP_NONE = 0,
    STEP_SEND,
    STEP_BATCH_REBOOT,
    STEP_EXPECT_REBOOT,
    STEP_AWAIT_INSTALL,
    STEP_AWAIT_STORE,
    STEP_REBOOT_WAIT,
    STEP_FIXED_REBOOT_WAIT,
    STEP_FIXED_INSTALL_WAIT,
    STEP_REFORMAT_WAIT,
    STEP_RECONNECT,
};

struct DownloadPlan {
    static constexpr int kMaxSteps = 10;

    int m_nCount = 0;
    DownloadStep m_steps[kMaxSteps] = {};
};
