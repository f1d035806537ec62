// SPDX-License-Identifier: MIT
#include "cli/multi/ReaderSummaryJson.h"

#include <cstdio>

// Writes one reader's outcome as a JSON object on a single line, with the text fields passed
// through one escaping routine. Quotes, backslashes and control characters below 0x20 are escaped,
// so a line feed in a message cannot split the object over two lines. Other bytes, UTF-8 sequences
// included, are copied unchanged.
std::string JsonString(const std::string& strText) {
    std::string strOut = "\"";
    for (const char c : strText) {
        switch (c) {
            case '"':
                strOut += "\\\"";
                break;
            case '\\':
                strOut += "\\\\";
                break;
            case '\n':
                strOut += "\\n";
                break;
            case '\r':
                strOut += "\\r";
                break;
            case '\t':
                strOut += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char szEscape[8];
                    std::snprintf(szEscape, sizeof szEscape, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    strOut += szEscape;
                } else {
                    strOut += c;
                }
        }
    }
    return strOut + "\"";
}

std::string ReaderSummaryJson(const ReaderOutcome& outcome) {
    const ReaderDevice& device = outcome.device;
    return "{\"event\":\"reader-summary\",\"device\":" + JsonString(device.strNode) +
           ",\"port_path\":" + JsonString(device.strPortPath) +
           ",\"serial\":" + JsonString(device.strSerial) +
           ",\"reader_id\":" + std::to_string(outcome.nReaderId) +
           ",\"code\":" + std::to_string(outcome.nCode) +
           ",\"ok\":" + (outcome.nCode == 0 ? "true" : "false") +
           ",\"message\":" + JsonString(outcome.strMessage) + "}";
}
