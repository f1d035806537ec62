// SPDX-License-Identifier: MIT
// The lines of a session recording: one flat JSON object per line, written by the program as it
// talks to a reader and read back by the simulated reader that replays it. Bytes are in hex; a
// run of alike commands without their own bytes (the data blocks of a file) keeps only its
// count, its length and a digest of all its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class SessionEvent {
    Start,     // the recording begins: program and version in strText
    Open,      // an opening of the link's transport (bOk: it opened; nMode)
    Arrival,   // the reader is there again after it went away
    Close,     // the link closed its transport
    Removal,   // the transport went away under the link
    Identity,  // the identity text the reader answered (strText)
    Send,      // bytes written to the reader (bOk: they were)
    Receive,   // bytes read from the reader
    Repeat,    // nCount sends of nLength bytes each, digest nDigest, each answered by bytes
    End,       // the run is over: its exit code in nCount
};

struct SessionEntry {
    SessionEvent event = SessionEvent::Start;
    std::int64_t nTimeMs = 0;  // monotonic, from the start of the recording
    std::vector<std::uint8_t> bytes;
    bool bOk = true;
    int nMode = 0;
    int nCount = 0;
    int nLength = 0;
    std::uint64_t nDigest = 0;
    int nReplyMs = 0;           // Repeat: the mean time from a send to its answer
    std::int64_t nFromMs = -1;  // Receive: when the read began (the bytes had come by then or
                                // came during it); -1: not known
    std::string strText;
};

// One line without its line end.
std::string FormatSessionEntry(const SessionEntry& entry);
// False with a reason for a line that is not one of ours.
bool ParseSessionEntry(std::string_view line, SessionEntry& entry, std::string& strError);

// The digest of a repeat: 64-bit FNV-1a, continued from nDigest over the next bytes.
inline constexpr std::uint64_t kSessionDigestStart = 0xcbf29ce484222325ULL;
std::uint64_t SessionDigest(std::uint64_t nDigest, const std::uint8_t* pData, std::size_t nCount);
