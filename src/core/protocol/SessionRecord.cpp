// SPDX-License-Identifier: MIT
#include "core/protocol/SessionRecord.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <utility>

#include "core/base/Log.h"

namespace {

struct EventName {
    SessionEvent event;
    std::string_view name;
};

constexpr std::array<EventName, 10> kEventNames = {{
    {SessionEvent::Start, "start"},
    {SessionEvent::Open, "open"},
    {SessionEvent::Arrival, "arrival"},
    {SessionEvent::Close, "close"},
    {SessionEvent::Removal, "removal"},
    {SessionEvent::Identity, "identity"},
    {SessionEvent::Send, "send"},
    {SessionEvent::Receive, "receive"},
    {SessionEvent::Repeat, "repeat"},
    {SessionEvent::End, "end"},
}};

// The texts written here are versions and identity texts: only a quote and a backslash need
// an escape, anything below a space becomes one.
std::string Quoted(std::string_view text) {
    std::string strOut = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            strOut += '\\';
            strOut += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char szEscape[8];
            std::snprintf(szEscape, sizeof szEscape, "\\u%04x", static_cast<unsigned>(c));
            strOut += szEscape;
        } else {
            strOut += c;
        }
    }
    return strOut + '"';
}

// A flat object of string, number and true/false values, as FormatSessionEntry writes it.
bool ParseFlatObject(std::string_view line, std::map<std::string, std::string, std::less<>>& fields,
                     std::string& strError) {
    std::size_t i = 0;
    const auto skipSpace = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
    };
    const auto readString = [&](std::string& strOut) {
        if (i >= line.size() || line[i] != '"') {
            return false;
        }
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] != '\\') {
                strOut += line[i];
                continue;
            }
            if (++i >= line.size()) {
                return false;
            }
            if (line[i] == 'u') {
                unsigned nCode = 0;
                if (i + 4 >= line.size() ||
                    std::from_chars(line.data() + i + 1, line.data() + i + 5, nCode, 16).ec !=
                        std::errc() ||
                    nCode > 0x7F) {
                    return false;
                }
                strOut += static_cast<char>(nCode);
                i += 4;
            } else {
                strOut += line[i];
            }
        }
        return i++ < line.size();
    };
    skipSpace();
    if (i >= line.size() || line[i++] != '{') {
        strError = "not a JSON object";
        return false;
    }
    skipSpace();
    while (i < line.size() && line[i] != '}') {
        std::string strKey;
        std::string strValue;
        skipSpace();
        if (!readString(strKey)) {
            strError = "bad key";
            return false;
        }
        skipSpace();
        if (i >= line.size() || line[i++] != ':') {
            strError = "no ':' after \"" + strKey + "\"";
            return false;
        }
        skipSpace();
        if (i < line.size() && line[i] == '"') {
            if (!readString(strValue)) {
                strError = "bad text for \"" + strKey + "\"";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ',' && line[i] != '}' && line[i] != ' ') {
                strValue += line[i++];
            }
        }
        fields[strKey] = std::move(strValue);
        skipSpace();
        if (i < line.size() && line[i] == ',') {
            ++i;
        }
    }
    if (i >= line.size()) {
        strError = "the object does not end";
        return false;
    }
    return true;
}

bool ParseHex(std::string_view text, std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        unsigned nByte = 0;
        if (i + 2 > text.size() ||
            std::from_chars(text.data() + i, text.data() + i + 2, nByte, 16).ptr !=
                text.data() + i + 2) {
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(nByte));
        i += 2;
    }
    return true;
}

template <typename T>
bool ParseNumber(const std::string& strText, T& nValue, int nBase = 10) {
    const char* pEnd = strText.data() + strText.size();
    return !strText.empty() && std::from_chars(strText.data(), pEnd, nValue, nBase).ptr == pEnd;
}

}  // namespace

std::string FormatSessionEntry(const SessionEntry& entry) {
    std::string strName;
    for (const EventName& name : kEventNames) {
        if (name.event == entry.event) {
            strName = name.name;
        }
    }
    std::string strLine =
        "{\"t\":" + std::to_string(entry.nTimeMs) + ",\"event\":\"" + strName + '"';
    const auto add = [&](std::string_view key, const std::string& strValue) {
        strLine += ",\"";
        strLine += key;
        strLine += "\":" + strValue;
    };
    const std::string strHex = '"' + HexBytes(entry.bytes.data(), entry.bytes.size()) + '"';
    switch (entry.event) {
        case SessionEvent::Start:
        case SessionEvent::Identity:
            add("text", Quoted(entry.strText));
            break;
        case SessionEvent::Open:
            add("mode", std::to_string(entry.nMode));
            add("ok", entry.bOk ? "true" : "false");
            break;
        case SessionEvent::Send:
            add("bytes", strHex);
            if (!entry.bOk) {
                add("ok", "false");
            }
            break;
        case SessionEvent::Receive:
            add("bytes", strHex);
            if (entry.nFromMs >= 0) {
                add("from", std::to_string(entry.nFromMs));
            }
            break;
        case SessionEvent::Repeat: {
            char szDigest[20];
            std::snprintf(szDigest, sizeof szDigest, "\"%016llx\"",
                          static_cast<unsigned long long>(entry.nDigest));
            add("count", std::to_string(entry.nCount));
            add("length", std::to_string(entry.nLength));
            add("digest", szDigest);
            add("reply", strHex);
            add("reply_ms", std::to_string(entry.nReplyMs));
            break;
        }
        case SessionEvent::End:
            add("code", std::to_string(entry.nCount));
            break;
        case SessionEvent::Arrival:
        case SessionEvent::Close:
        case SessionEvent::Removal:
            break;
    }
    return strLine + '}';
}

bool ParseSessionEntry(std::string_view line, SessionEntry& entry, std::string& strError) {
    std::map<std::string, std::string, std::less<>> fields;
    if (!ParseFlatObject(line, fields, strError)) {
        return false;
    }
    entry = SessionEntry{};
    const auto name = fields.find("event");
    bool bKnown = false;
    for (const EventName& known : kEventNames) {
        if (name != fields.end() && known.name == name->second) {
            entry.event = known.event;
            bKnown = true;
        }
    }
    if (!bKnown || !ParseNumber(fields["t"], entry.nTimeMs)) {
        strError = "no known \"event\" and time \"t\"";
        return false;
    }
    entry.strText = fields["text"];
    entry.bOk = fields["ok"] != "false";
    const bool bNumbers =
        (fields["mode"].empty() || ParseNumber(fields["mode"], entry.nMode)) &&
        (fields["count"].empty() || ParseNumber(fields["count"], entry.nCount)) &&
        (fields["code"].empty() || ParseNumber(fields["code"], entry.nCount)) &&
        (fields["length"].empty() || ParseNumber(fields["length"], entry.nLength)) &&
        (fields["from"].empty() || ParseNumber(fields["from"], entry.nFromMs)) &&
        (fields["reply_ms"].empty() || ParseNumber(fields["reply_ms"], entry.nReplyMs)) &&
        (fields["digest"].empty() || ParseNumber(fields["digest"], entry.nDigest, 16));
    const std::string& strHex =
        entry.event == SessionEvent::Repeat ? fields["reply"] : fields["bytes"];
    if (!bNumbers || !ParseHex(strHex, entry.bytes)) {
        strError = "a bad number or bytes";
        return false;
    }
    return true;
}

std::uint64_t SessionDigest(std::uint64_t nDigest, const std::uint8_t* pData, std::size_t nCount) {
    for (std::size_t i = 0; i < nCount; ++i) {
        nDigest = (nDigest ^ pData[i]) * 0x100000001b3ULL;
    }
    return nDigest;
}
