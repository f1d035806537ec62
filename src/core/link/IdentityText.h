// SPDX-License-Identifier: MIT
// The reader's identity text (the reply to 'I'): 4-digit application, bootloader and radio
// versions, a 10-digit serial number, a mode letter, a 2-digit OEM ID, a family letter and a
// 4-digit file-system version, without separators.
#pragma once

#include <string>

#include "core/base/ReaderInfo.h"

inline constexpr int kIdentityTextBufferSize = 255;

// Puts zeros into every numeric field whose first character is not a decimal digit, in place
// in the whole buffer (a short text is lengthened at those places).
void RepairIdentityText(char (&szText)[kIdentityTextBufferSize]);

// Reads the fields in order like the scan format "%04d%04d%04d%010d%01c%02d%01c%04d": leading
// white space before a number is skipped, a sign counts toward the width, and the scan stops at
// the first field it cannot read (end of text included), leaving that numeric field and those
// after it as they were. The flags are set afterwards; an unread letter counts as neither.
// Never reads past the buffer. m_bPacketMode is not touched.
void ScanIdentityText(const char (&szText)[kIdentityTextBufferSize], ReaderInfo& info);

// The identity text that ScanIdentityText reads back as info (m_bPacketMode aside): the fields
// in their widths, 'A' or 'B' for the mode and 'D' or 'C' for the family.
void FormatIdentityText(const ReaderInfo& info, char (&szText)[kIdentityTextBufferSize]);

// The identity for a log: "reader ID 1234567890, application 0310, bootloader 0105, radio 0007,
// OEM 05, file system 0016, application mode, first family, packet form".
std::string DecodedIdentityText(const ReaderInfo& info);
