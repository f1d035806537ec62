// SPDX-License-Identifier: MIT
// What arrivals and departures do to the station's slots.
#include "cli/station/StationSlots.h"

#include <gtest/gtest.h>

namespace {

using Present = std::vector<std::pair<std::string, ReaderDevice>>;

Present Readers(std::initializer_list<std::string> keys) {
    Present present;
    for (const std::string& strKey : keys) {
        ReaderDevice device;
        device.strNode = "/dev/" + strKey;
        present.emplace_back(strKey, device);
    }
    return present;
}

TEST(StationSlotsTest, ArrivalStartsAJobAndADoneRowStaysUntilUnplugged) {
    CStationSlots stationSlots;
    bool bRows = false;
    EXPECT_EQ(stationSlots.Update(Readers({"a", "b"}), {}, bRows),
              (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(bRows);
    EXPECT_EQ(stationSlots.Running(), 2u);
    // Still there: nothing new starts.
    EXPECT_TRUE(stationSlots.Update(Readers({"a", "b"}), {}, bRows).empty());
    EXPECT_FALSE(stationSlots.JobEnded(0, true));
    EXPECT_EQ(stationSlots.Slots()[0].eState, SlotState::Done);
    EXPECT_TRUE(stationSlots.Update(Readers({"a", "b"}), {}, bRows).empty());
    // Unplugged: the row goes; plugged again: a new job in the same slot.
    stationSlots.Update(Readers({"b"}), {}, bRows);
    EXPECT_EQ(stationSlots.Slots()[0].eState, SlotState::Free);
    EXPECT_EQ(stationSlots.Update(Readers({"a", "b"}), {}, bRows), (std::vector<std::size_t>{0}));
}

// A reader that goes and comes back while its job runs (a reboot of its own run) stays that job.
TEST(StationSlotsTest, ReaderAwayAndBackDuringItsJobStaysItsJob) {
    CStationSlots stationSlots;
    bool bRows = false;
    stationSlots.Update(Readers({"a"}), {}, bRows);
    EXPECT_TRUE(stationSlots.Update(Readers({}), {}, bRows).empty());
    EXPECT_TRUE(stationSlots.Update(Readers({"a"}), {}, bRows).empty());
    EXPECT_EQ(stationSlots.Running(), 1u);
    EXPECT_FALSE(stationSlots.JobEnded(0, true));
    EXPECT_EQ(stationSlots.Slots()[0].eState, SlotState::Done);
}

TEST(StationSlotsTest, LeftMidRunIsRetriedOnceWhenBack) {
    struct Case {
        const char* pName;
        bool bBackBeforeEnd;
    };
    for (const Case& c : {Case{"back before the job ended", true}, Case{"back after", false}}) {
        SCOPED_TRACE(c.pName);
        CStationSlots stationSlots;
        bool bRows = false;
        stationSlots.Update(Readers({"a"}), {}, bRows);
        stationSlots.Update(Readers({}), {}, bRows);
        if (c.bBackBeforeEnd) {
            stationSlots.Update(Readers({"a"}), {}, bRows);
            EXPECT_TRUE(stationSlots.JobEnded(0, false));  // starts again at once
        } else {
            EXPECT_FALSE(stationSlots.JobEnded(0, false));
            EXPECT_EQ(stationSlots.Slots()[0].eState, SlotState::RetryPending);
            EXPECT_EQ(stationSlots.Update(Readers({"a"}), {}, bRows),
                      (std::vector<std::size_t>{0}));
        }
        EXPECT_EQ(stationSlots.Slots()[0].nRetries, 1);
        // It leaves again and the retry fails: no second retry; it stays failed.
        stationSlots.Update(Readers({}), {}, bRows);
        stationSlots.Update(Readers({"a"}), {}, bRows);
        EXPECT_FALSE(stationSlots.JobEnded(0, false));
        EXPECT_EQ(stationSlots.Slots()[0].eState, SlotState::Failed);
    }
}

// Pulled and plugged in again between two looks: only the event tells that it left.
TEST(StationSlotsTest, ADepartureSeenOnlyByItsEventCounts) {
    CStationSlots stationSlots;
    bool bRows = false;
    stationSlots.Update(Readers({"a"}), {}, bRows);
    EXPECT_TRUE(stationSlots.Update(Readers({"a"}), {"a"}, bRows).empty());
    EXPECT_TRUE(stationSlots.JobEnded(0, false));  // left mid-run and back: tried again
    EXPECT_FALSE(stationSlots.JobEnded(0, true));
    EXPECT_EQ(stationSlots.Update(Readers({"a"}), {"a"}, bRows), (std::vector<std::size_t>{0}));
}

TEST(StationSlotsTest, FailureWithTheReaderInPlaceKeepsTheRowUntilUnplugged) {
    CStationSlots stationSlots;
    bool bRows = false;
    stationSlots.Update(Readers({"a"}), {}, bRows);
    EXPECT_FALSE(stationSlots.JobEnded(0, false));
    EXPECT_EQ(stationSlots.Slots()[0].eState, SlotState::Failed);
    EXPECT_TRUE(stationSlots.Update(Readers({"a"}), {}, bRows).empty());
    stationSlots.Update(Readers({}), {}, bRows);
    EXPECT_EQ(stationSlots.Slots()[0].eState, SlotState::Free);
    EXPECT_EQ(stationSlots.Update(Readers({"a"}), {}, bRows), (std::vector<std::size_t>{0}));
    EXPECT_EQ(stationSlots.Slots()[0].nRetries, 0);
}

}  // namespace
