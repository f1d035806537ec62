// SPDX-License-Identifier: MIT
// What the job shows at a progress report: the phase text once per phase, both bars.
#include <gtest/gtest.h>

#include "core/base/Catalogue.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/transport/simhid/SimHidBus.h"
#include "unit/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

// Drives a real download job through its progress reports and compares what reaches a recording
// view: step texts, both bars and the count of pumps. The simulated bus, the settings and the job
// are built from the members declared above them, so the declaration order has to stay. A report
// enters through ShowProgress or DownloadProgressCallback, and the tests set the job's file name,
// last phase and step counts directly beforehand. English is selected first because the expected
// texts are literal English.
class ProgressDisplayTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentLanguage(Language::English); }
    VirtualClock clock;
    CSimHidBus bus{clock};
    LoaderSettings settings{bus, clock};
    RecordingView view;
    CDownloadJob job{settings, view, {}};
};

TEST_F(ProgressDisplayTest, PhaseTextIsWrittenOncePerPhaseChange) {
    job.m_strFileName = "update.dl";
    job.ShowProgress(10, PHASE_SENDING);
    job.ShowProgress(20, PHASE_SENDING);
    job.ShowProgress(1, PHASE_INSTALLING);
    job.ShowProgress(1, PHASE_REBOOTING);
    job.ShowProgress(1, PHASE_REFORMATTING);
    job.ShowProgress(100, PHASE_NONE);
    // A phase number without a text of its own still counts as a change: it writes an empty text
    // and is remembered as the last phase.
    job.ShowProgress(100, 9);
    const std::vector<std::string> expected = {
        "Downloading update.dl...",
        "Waiting for the firmware file to be installed...",
        "Waiting for the reader to reboot...",
        "Waiting for the file system to be reformatted...",
        "",
        "",
    };
    EXPECT_EQ(view.stepTexts, expected);
    // Seven reports give six texts but seven pumps, so the view is pumped even when the phase
    // stays the same.
    EXPECT_EQ(view.nPumps, 7);
    EXPECT_EQ(job.m_nLastPhase, 9);
}

TEST_F(ProgressDisplayTest, LongNamesAreCutTo45Characters) {
    job.m_strFileName = std::string(60, 'n') + ".img";
    job.ShowProgress(1, PHASE_SENDING);
    EXPECT_EQ(view.stepTexts.back(), "Downloading " + std::string(45, 'n') + "...");
    // A character of several bytes is never cut in half.
    job.m_nLastPhase = PHASE_NONE;
    std::string strName;
    for (int i = 0; i < 50; ++i) {
        strName += "\xC3\xA4";  // a-umlaut
    }
    job.m_strFileName = strName;
    job.ShowProgress(1, PHASE_SENDING);
    // substr counts bytes: 45 characters of two bytes each are 90.
    EXPECT_EQ(view.stepTexts.back(), "Downloading " + strName.substr(0, 90) + "...");
}

TEST_F(ProgressDisplayTest, OverallBarFollowsStepsDoneAndCount) {
    struct Case {
        int nStepsDone;
        int nStepCount;
        int nPercent;
        int nOverall;
    };
    const std::vector<Case> cases = {
        {1, 4, 50, 37},  // 37.5 truncated
        {0, 1, 42, 42},  // one step: both bars alike
        {3, 0, 42, 42}, {0, 4, 100, 25}, {3, 4, 100, 100}, {2, 3, 50, 83}, {0, 3, 1, 0},
    };
    // The overall value is (done * 100 + percent) / count, truncated: 2 of 3 at 50 gives 250 / 3 =
    // 83. A count of 0 shows the current percentage instead of dividing.
    for (const Case& c : cases) {
        job.m_nStepsDone = c.nStepsDone;
        job.m_nStepCount = c.nStepCount;
        job.ShowProgress(c.nPercent, PHASE_NONE);
        EXPECT_EQ(view.current.back(), c.nPercent);
        EXPECT_EQ(view.overall.back(), c.nOverall)
            << c.nStepsDone << "/" << c.nStepCount << " at " << c.nPercent;
    }
}

TEST_F(ProgressDisplayTest, CallbackAnswersFalseOnceCancelled) {
    EXPECT_TRUE(DownloadProgressCallback(&job, 5, PHASE_SENDING));
    job.Cancel();
    EXPECT_FALSE(DownloadProgressCallback(&job, 6, PHASE_SENDING));
    EXPECT_EQ(view.current.back(), 6);  // still shown
}

}  // namespace
