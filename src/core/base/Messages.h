// SPDX-License-Identifier: MIT
// Status codes turned into the user's message, in buffers of the caller's size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/ReaderInfo.h"
#include "core/base/ReaderStatus.h"

// Codes 0 to 23; string 37 for any other code.
void FormatStatusMessage(const ReaderStatus& status, char* pBuffer, std::size_t nSize);
// Codes 100 to 108; string 37 for any other code.
void FormatEngineMessage(const ReaderStatus& status, char* pBuffer, std::size_t nSize);
// The connection status line: a line feed, then mode name, reader ID and three versions.
void FormatStatusLine(int nConnectMode, const ReaderInfo& info, char* pBuffer, std::size_t nSize);
