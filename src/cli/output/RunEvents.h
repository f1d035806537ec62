// SPDX-License-Identifier: MIT
// What a terminal run reports, as plain records: the JSON lines, the terminal's lines and bars,
// and the log are each a sink of these. Every event carries the time since the run started and
// the reader's device, so that runs on several readers can share one sink. Fields may be added;
// their JSON names never change (docs/pellorin-events.schema.json).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/Catalogue.h"
#include "core/base/ReaderInfo.h"
#include "core/engine/job/RunVersions.h"

struct RunEventBase {
    double dElapsedS = 0;    // seconds since the run started
    std::string strDevice;   // the reader's device path; empty when not known (USB, one reader)
    std::string strUsbPath;  // the reader's USB port path (several readers); empty otherwise
};

struct StartEvent : RunEventBase {
    std::string strVersion;  // the package version, e.g. 0.0.4.8
    int nMode = 0;           // connection mode 1 usb, 2 serial, 3 vcom
    int nPort = 0;           // the -p value, 0 when absent
    int nBitsPerSecond = 0;  // the rate of the serial modes
    std::string strFile;     // the file or package path
};

struct IdentityEvent : RunEventBase {
    ReaderInfo info;
    std::string strStatusLine;  // the connection status line without its leading line feed
};

struct FileEvent : RunEventBase {
    std::string strName;
    std::string strPath;
    std::string strKind;            // FileKindName
    std::vector<std::string> plan;  // StepName of each step; "skipped" alone for a skipped file
    std::int64_t nSize = -1;        // bytes; -1 when unknown
    bool bSkipped = false;          // the reader already runs its version: nothing is sent
    int nVersion = 0;               // a skipped file: the version its header names
};

struct PhaseEvent : RunEventBase {
    std::string strPhase;  // sending, installing, rebooting, reformatting, storing, reconnecting
    std::string strText;   // the step text the wizard shows; may be empty
    std::string strFile;   // the file being downloaded
};

struct ProgressEvent : RunEventBase {
    int nCurrent = 0;  // percent of the current step
    int nOverall = 0;  // percent of the whole run
    std::int64_t nBytesSent = 0;
    std::string strFile;
    std::string strPhase;
};

struct FileDoneEvent : RunEventBase {
    std::string strName;
    bool bOk = false;
    int nCurrent = 0;  // the file's last progress
    int nOverall = 0;
    bool bSkipped = false;  // already installed: nothing of it was sent
};

struct DoneEvent : RunEventBase {
    int nCode = 0;  // the final status code, also the exit code
    bool bOk = false;
    std::string strResult;   // the outcome text (strings 54 to 57)
    std::string strMessage;  // the status message of a failed run; empty on success
    std::string strDetail;   // what the system said (device or file and its reason); may be empty
    std::string strHint;     // what to do about it; may be empty
    // A write to the log file failed: the file and the system's reason; empty when none did.
    std::string strLogError;
    RunVersions versions;  // the reader's versions before and after, and the firmware's
};

// After a run with several readers, one per reader in list order: its outcome for the summary.
struct SummaryEvent : RunEventBase {
    std::int64_t nReaderId = 0;  // 0 when the reader never told who it is
    int nCode = 0;
    bool bOk = false;
    std::string strMessage;  // the outcome text on success, the status message otherwise
    RunVersions versions;
};

// --list: one attached reader (strDevice its node, strUsbPath its port path), and with --identify
// who it said it is or why it did not.
struct ListedReaderEvent : RunEventBase {
    int nMode = 0;
    std::string strSerial;  // the USB serial string; empty when it has none
    std::uint16_t nVendorId = 0;
    std::uint16_t nProductId = 0;  // both 0 when the device is not known on USB
    bool bIdentifyAsked = false;
    bool bIdentified = false;
    ReaderInfo info;         // when identified
    int nCode = 0;           // the opening's status code when identifying was asked
    std::string strMessage;  // its status message when it failed
};

class IRunEventSink {
public:
    virtual ~IRunEventSink() = default;
    virtual void OnStart(const StartEvent&) {}
    virtual void OnIdentity(const IdentityEvent&) {}
    virtual void OnFile(const FileEvent&) {}
    virtual void OnPhase(const PhaseEvent&) {}
    virtual void OnProgress(const ProgressEvent&) {}
    virtual void OnFileDone(const FileDoneEvent&) {}
    virtual void OnDone(const DoneEvent&) {}
    virtual void OnSummary(const SummaryEvent&) {}
};

// The event names of a connection mode and of a plan step ("usb", "await-install", ...).
const char* ModeName(int nMode);
const char* StepName(int nStep);
// The kind of a file by its name: firmware, bootloader, radio, batch, rules, keyboard, package,
// or file.
const char* FileKindName(const std::string& strName);
// The outcome of a run that sent nothing because every file was already installed.
inline std::string NothingToDoText() {
    constexpr int kNothingToDoText = 321;
    return std::string(CatalogText(kNothingToDoText));
}
// The reader's application version before and after the run ("version 2100 → 2200"), with the
// bootloader's where it changed; empty when the reader never told who it is.
std::string VersionChangeText(const RunVersions& versions);
