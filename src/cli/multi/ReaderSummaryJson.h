// SPDX-License-Identifier: MIT
// The outcome of each reader as one JSON object per line, for --json and for tools that merge
// the results of many hosts: {"event":"reader-summary","device":...,"port_path":...,
// "serial":...,"reader_id":...,"code":...,"ok":...,"message":...}.
#pragma once

#include <string>

#include "cli/multi/ReaderJobs.h"

std::string ReaderSummaryJson(const ReaderOutcome& outcome);

// A JSON string literal of UTF-8 text, quotes included.
std::string JsonString(const std::string& strText);
