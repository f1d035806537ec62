// SPDX-License-Identifier: MIT
// The station's journal: an append-only file of JSON lines, one record per reader run. Each
// record is written in one piece and synced to the disk before the run counts as finished, so a
// power cut loses at most the run in flight. Reading it back skips a torn or unreadable line and
// says so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct JournalVersions {
    int nApp = 0;
    int nBoot = 0;
    int nRadio = 0;
};

struct JournalRecord {
    std::string strTime;  // wall clock, UTC, "2026-12-31T19:14:20Z"
    std::string strHost;
    std::string strPackage;  // the package's path
    std::string strSha256;   // the package's digest
    std::string strSerial;   // the USB serial string; empty when the reader has none
    std::string strPort;     // the USB port path, or the node of a reader not on USB
    std::string strNode;
    std::int64_t nReaderId = 0;
    JournalVersions before;
    JournalVersions after;
    std::string strOutcome;  // "done", "failed" or "cancelled"
    int nCode = 0;
    std::string strMessage;
    double dDurationS = 0;
};

struct JournalContents {
    std::vector<JournalRecord> records;
    bool bTornLastLine = false;        // the last line ended before its line feed or its record
    std::size_t nUnreadableLines = 0;  // other lines that are no record (torn last one excluded)
};

// The journal's default place: $XDG_STATE_HOME/pellorin/station.jsonl, ~/.local/state/... when
// unset. Empty when neither that nor HOME is set.
std::string DefaultJournalPath();

// The journal named on the command line, else the default one.
std::string JournalPathOr(const std::string& strGiven);

// Reads the journal; a missing file is an empty journal. False with the reason when the file
// exists but cannot be read.
bool ReadJournal(const std::string& strPath, JournalContents& contents, std::string& strError);

// What reading the journal skipped, one line each ("journal PATH: its last record is
// incomplete ..."); none when it skipped nothing.
std::vector<std::string> JournalReadNotes(const std::string& strPath,
                                          const JournalContents& contents);

// Appends one record as one line and syncs it (and, for a new file, its folder) to the disk.
// Creates the folder when missing. A torn last line left by an earlier run is ended first, so
// the new record stays a line of its own. False with the reason when it could not be written.
bool AppendJournalRecord(const std::string& strPath, const JournalRecord& record,
                         std::string& strError);

// The record as its journal line (without the line feed), and back. False for a line that is no
// record.
std::string JournalLine(const JournalRecord& record);
bool ParseJournalLine(const std::string& strLine, JournalRecord& record);

// The current wall-clock time in the journal's form.
std::string JournalTimeNow();

// True when a record says this reader (USB serial string and reader ID) got this package.
bool JournalHasDone(const std::vector<JournalRecord>& records, const std::string& strSerial,
                    std::int64_t nReaderId, const std::string& strSha256);

// True when a record says some reader got this package.
bool JournalHasDoneAny(const std::vector<JournalRecord>& records, const std::string& strSha256);
