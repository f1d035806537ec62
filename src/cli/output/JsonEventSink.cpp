// SPDX-License-Identifier: MIT
#include "cli/output/JsonEventSink.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/output/JsonText.h"
#include "core/app/FailureDetail.h"
#include "devices/ReaderChoice.h"

using nlohmann::json;

namespace {

// The fields every object has: its type, the schema's version, the time and the reader.
json Base(const char* szType, const RunEventBase& event) {
    // Each handler starts from this object, adds its own fields and ends with WriteLine. json
    // keeps its keys sorted, so the order of the assignments does not show in the written line.
    json object;
    object["event"] = szType;
    object["schema"] = CJsonEventSink::kSchemaVersion;
    // Rounds to whole milliseconds: 1.23456 s is scaled to 1234.56, rounded to 1235 and written as
    // 1.235.
    object["time"] = std::round(event.dElapsedS * 1000.0) / 1000.0;
    object["device"] = NullIfEmpty(event.strDevice);
    // Unlike "device", which is null when empty, this field is left out altogether when there is
    // no path.
    if (!event.strUsbPath.empty()) {
        object["usb_path"] = event.strUsbPath;
    }
    return object;
}

// Texts from the reader or the file system need not be UTF-8; invalid bytes become U+FFFD.
void WriteLine(COutputStream& out, const json& object) {
    // The indent of -1 keeps the object on one line, and line feeds inside texts are escaped, so
    // the one added here is the only one in the record. The default error handler would throw on
    // invalid UTF-8 instead of replacing it.
    out.Write(object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n");
}

// Who the reader said it is, in short: its ID and the versions a download changes.
json ShortIdentity(const ReaderInfo& info) {
    json object;
    object["reader_id"] = info.m_nSerialNumber;
    object["app_version"] = info.m_nAppVersion;
    object["boot_version"] = info.m_nBootVersion;
    return object;
}

// The reader's identity read first and last, and the version each firmware file names.
void AddVersions(json& object, const RunVersions& versions) {
    // json(nullptr) gives both arms of the choice the same type. Both identities are null
    // together, as one flag covers them.
    object["identity_first"] = versions.bKnown ? ShortIdentity(versions.first) : json(nullptr);
    object["identity_last"] = versions.bKnown ? ShortIdentity(versions.last) : json(nullptr);
    // An explicit array, so that a run without firmware files writes [] and not null, which a
    // default json would give.
    json firmware = json::array();
    for (const FirmwareFileVersion& file : versions.firmware) {
        // A list made up only of pairs that start with a text becomes an object, so each file is
        // pushed as one object with four fields.
        firmware.push_back({{"name", file.strName},
                            {"kind", FileKindName(file.strName)},
                            {"version", file.nVersion},
                            {"skipped", file.bSkipped}});
    }
    object["firmware"] = std::move(firmware);
    object["files_sent"] = versions.nFilesSent;
    object["nothing_to_do"] = versions.NothingToDo();
}

// The reader's identity under the names of the identity event.
void AddIdentity(json& object, const ReaderInfo& info) {
    // Merges the short identity's fields in, so the reader ID and the two versions have the same
    // names here as in the done and summary objects.
    object.update(ShortIdentity(info));
    object["radio_version"] = info.m_nRadioVersion;
    object["file_system_version"] = info.m_nFileSystemVersion;
    object["oem_id"] = info.m_nOemId;
    object["reader_mode"] = info.m_bAppMode ? "application" : "bootloader";
}

}  // namespace

void CJsonEventSink::OnStart(const StartEvent& event) {
    json object = Base("start", event);
    object["version"] = event.strVersion;
    object["mode"] = ModeName(event.nMode);
    object["port"] = event.nPort;
    object["bits_per_second"] = event.nBitsPerSecond;
    object["file"] = event.strFile;
    WriteLine(m_out, object);
}

void CJsonEventSink::OnIdentity(const IdentityEvent& event) {
    json object = Base("identity", event);
    AddIdentity(object, event.info);
    object["status_line"] = event.strStatusLine;
    WriteLine(m_out, object);
}

void CJsonEventSink::OnFile(const FileEvent& event) {
    json object = Base("file", event);
    object["name"] = event.strName;
    object["path"] = event.strPath;
    object["kind"] = event.strKind;
    object["plan"] = event.plan;
    // A negative size means that it is not known and is written as null; a size of 0 is a real
    // value and stays 0.
    object["size"] = event.nSize < 0 ? json(nullptr) : json(event.nSize);
    if (event.bSkipped) {
        object["skipped"] = true;
        object["version"] = event.nVersion;
    }
    WriteLine(m_out, object);
    // Starts the throttling afresh for the new file: a negative time makes the next progress due
    // at once, and -1 matches no percentage, so the first progress is written even if it repeats
    // the numbers of the file before.
    m_dLastProgressS = -1;
    m_nLastCurrent = m_nLastOverall = -1;
}

void CJsonEventSink::OnPhase(const PhaseEvent& event) {
    json object = Base("phase", event);
    object["phase"] = NullIfEmpty(event.strPhase);
    object["text"] = event.strText;
    object["file"] = event.strFile;
    WriteLine(m_out, object);
}

void CJsonEventSink::OnProgress(const ProgressEvent& event) {
    // Tested before the interval, so a step's end reported twice with the same numbers is written
    // once.
    if (event.nCurrent == m_nLastCurrent && event.nOverall == m_nLastOverall) {
        return;
    }
    // A step's end always shows; otherwise at most one object per interval.
    const bool bDue =
        m_dLastProgressS < 0 || event.dElapsedS - m_dLastProgressS >= kProgressIntervalS;
    // With an object written at 2.00 s, a change at 2.05 s is dropped, one at 2.12 s is written,
    // and one with nCurrent 100 at 2.13 s is written although the interval has not passed.
    if (!bDue && event.nCurrent != 100) {
        return;
    }
    // Updated only for objects that are written: a dropped one neither restarts the interval nor
    // counts as the last value shown.
    m_dLastProgressS = event.dElapsedS;
    m_nLastCurrent = event.nCurrent;
    m_nLastOverall = event.nOverall;
    json object = Base("progress", event);
    object["current"] = event.nCurrent;
    object["overall"] = event.nOverall;
    object["bytes_sent"] = event.nBytesSent;
    object["file"] = event.strFile;
    object["phase"] = NullIfEmpty(event.strPhase);
    WriteLine(m_out, object);
}

void CJsonEventSink::OnFileDone(const FileDoneEvent& event) {
    json object = Base("file-done", event);
    object["name"] = event.strName;
    object["ok"] = event.bOk;
    object["current"] = event.nCurrent;
    object["overall"] = event.nOverall;
    if (event.bSkipped) {
        object["skipped"] = true;
    }
    WriteLine(m_out, object);
}

void CJsonEventSink::OnDone(const DoneEvent& event) {
    json object = Base("done", event);
    object["code"] = event.nCode;
    object["ok"] = event.bOk;
    object["result"] = event.strResult;
    object["message"] = event.strMessage;
    // The test for empty is made on what WithoutProgramName returns, so a detail that it reduces
    // to nothing is written as null.
    object["detail"] = NullIfEmpty(WithoutProgramName(event.strDetail));
    object["hint"] = NullIfEmpty(event.strHint);
    if (!event.strLogError.empty()) {
        object["log_error"] = event.strLogError;
    }
    // The same value as "time" from Base, rounded in the same way, so the two agree.
    object["elapsed"] = std::round(event.dElapsedS * 1000.0) / 1000.0;
    AddVersions(object, event.versions);
    WriteLine(m_out, object);
}

void CJsonEventSink::OnSummary(const SummaryEvent& event) {
    json object = Base("summary", event);
    object["reader_id"] = event.nReaderId;
    object["code"] = event.nCode;
    object["ok"] = event.bOk;
    object["message"] = event.strMessage;
    AddVersions(object, event.versions);
    WriteLine(m_out, object);
}

void CJsonEventSink::OnReader(const ListedReaderEvent& event) {
    json object = Base("reader", event);
    object["mode"] = ModeName(event.nMode);
    object["serial"] = NullIfEmpty(event.strSerial);
    // Null only when both numbers are 0; one that is not 0 is enough to write the ID.
    object["usb_id"] = event.nVendorId == 0 && event.nProductId == 0
                           ? json(nullptr)
                           : json(UsbIdText(event.nVendorId, event.nProductId));
    // Three shapes come from here: not asked leaves these fields out, asked without success gives
    // "identified" false with the code and message, and success adds the identity.
    if (event.bIdentifyAsked) {
        object["identified"] = event.bIdentified;
        object["code"] = event.nCode;
        object["message"] = event.strMessage;
        if (event.bIdentified) {
            AddIdentity(object, event.info);
        }
    }
    WriteLine(m_out, object);
}
