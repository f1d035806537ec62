// SPDX-License-Identifier: MIT
// The JSON lines: one valid object per event, progress at most ten a second but never without
// a step's end, and bytes that are not UTF-8 replaced rather than breaking the line.
#include "cli/output/JsonEventSink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

std::vector<nlohmann::json> Lines(std::FILE* pFile) {
    std::rewind(pFile);
    std::vector<nlohmann::json> objects;
    char szLine[4096];
    while (std::fgets(szLine, sizeof szLine, pFile) != nullptr) {
        objects.push_back(nlohmann::json::parse(szLine));
    }
    return objects;
}

TEST(JsonEventSink, ProgressIsThrottledButEachStepsEndShows) {
    std::FILE* pFile = std::tmpfile();
    ASSERT_NE(pFile, nullptr);
    COutputStream out(pFile);
    CJsonEventSink sink(out);
    ProgressEvent event;
    for (int i = 0; i <= 100; ++i) {  // 101 reports within half a second
        event.dElapsedS = i * 0.005;
        event.nCurrent = event.nOverall = i;
        sink.OnProgress(event);
    }
    sink.OnProgress(event);  // the same state again: nothing new
    const auto objects = Lines(pFile);
    ASSERT_GE(objects.size(), 5u);
    EXPECT_LE(objects.size(), 7u);
    EXPECT_EQ(objects.back()["current"], 100);
    EXPECT_EQ(objects.front()["event"], "progress");
    EXPECT_EQ(objects.front()["schema"], CJsonEventSink::kSchemaVersion);
    EXPECT_TRUE(objects.front()["device"].is_null());
    std::fclose(pFile);
}

TEST(JsonEventSink, ReaderTextsThatAreNotUtf8StayOneValidLine) {
    std::FILE* pFile = std::tmpfile();
    ASSERT_NE(pFile, nullptr);
    COutputStream out(pFile);
    CJsonEventSink sink(out);
    DoneEvent done;
    done.nCode = 12;
    done.strMessage = "type: x \xff\xfe";
    done.strDevice = "/dev/ttyACM0";
    sink.OnDone(done);
    const auto objects = Lines(pFile);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["code"], 12);
    EXPECT_EQ(objects[0]["device"], "/dev/ttyACM0");
    EXPECT_EQ(objects[0]["message"], "type: x \xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(objects[0]["detail"].is_null());
    std::fclose(pFile);
}

}  // namespace
