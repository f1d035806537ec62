// SPDX-License-Identifier: MIT
#include "sim/lib/SimLog.h"

#include <cstdio>

namespace {

// Turns a command record into one log line, starting with the command byte as a letter or as hex.
// The detail after it comes from the first case that fits: a '2' shows just its size, a completed
// file its quoted name and size, and the rest a hex dump with the frame form. An unhandled command
// ends in "ignored".
constexpr std::size_t kShownPayload = 16;

std::string Hex(unsigned nByte) {
    char szHex[8];
    std::snprintf(szHex, sizeof szHex, "%02X", nByte & 0xFFu);
    return szHex;
}

bool Printable(unsigned char c) {
    return c >= 0x20 && c < 0x7F;
}

// A name from the host, quoted, with anything unprintable escaped so that it cannot spoil
// the log line.
std::string Quoted(const std::string& strText) {
    std::string strOut = "\"";
    for (unsigned char c : strText) {
        if (c == '"' || c == '\\') {
            strOut += '\\';
            strOut += static_cast<char>(c);
        } else if (Printable(c)) {
            strOut += static_cast<char>(c);
        } else {
            // An ESC byte becomes \x1B; a quote or backslash took the branch above, so the quoted
            // text stays unambiguous.
            strOut += "\\x" + Hex(c);
        }
    }
    return strOut + "\"";
}

std::string CommandName(std::uint8_t nCommand) {
    return Printable(nCommand) ? std::string(1, static_cast<char>(nCommand)) : "0x" + Hex(nCommand);
}

}  // namespace

std::string DescribeCommand(const SimCommandRecord& command, const SimFileRecord* pFile) {
    std::string strLine = CommandName(command.m_nCommand);
    if (command.m_nCommand == '2') {
        strLine += " data " + std::to_string(command.m_payload.size()) + " bytes";
    } else if (pFile != nullptr) {
        strLine += " end ";
        if (pFile->m_bNamed) {
            strLine += Quoted(pFile->m_strName) + " ";
        }
        strLine += std::to_string(pFile->m_nSize) + " bytes";
    } else {
        for (std::size_t i = 0; i < command.m_payload.size() && i < kShownPayload; ++i) {
            strLine += " " + Hex(command.m_payload[i]);
        }
        // A payload of 20 bytes shows 16 and then "... (20 bytes)"; one of exactly 16 shows in
        // full.
        if (command.m_payload.size() > kShownPayload) {
            strLine += " ... (" + std::to_string(command.m_payload.size()) + " bytes)";
        }
        strLine += command.m_form == SimCommandForm::Packet ? " (packet)" : " (raw)";
    }
    if (!command.m_bHandled) {
        strLine += " ignored";
    }
    return strLine;
}
