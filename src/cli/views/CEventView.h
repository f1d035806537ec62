// SPDX-License-Identifier: MIT
// The download job's view for a terminal run: turns what the job shows into run events and
// hands each to every sink (JSON lines, terminal lines, log). It decides nothing about output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/output/RunEvents.h"
#include "core/app/LoaderSettings.h"
#include "core/base/Clock.h"
#include "core/base/ReaderStatus.h"
#include "core/engine/job/DownloadView.h"

// The start event of a run of these settings: version, mode, port, rate and file.
StartEvent StartEventOf(const LoaderSettings& settings);

// The warning for a run cancelled in this phase (CurrentPhase) while the reader works on its
// own (installing, rebooting, reformatting, reconnecting): it may not answer for a while and
// must stay connected. Empty in the other phases.
std::string BusyReaderHint(const std::string& strPhase);
// The done event of a job of these settings that ended with finalStatus and showed strResult:
// the code and, for a failure, the status message, the detail line and the permission hint; a
// busy reader's hint (BusyReaderHint) in place of that, and the log file's write error, where
// there is one, and the reader's versions. One reader or several, every run ends its reader's
// events with this.
DoneEvent DoneEventOf(const LoaderSettings& settings, const ReaderStatus& finalStatus,
                      const std::string& strResult, const std::string& strBusyHint,
                      const std::string& strLogError, const RunVersions& versions);

class CEventView final : public IDownloadView {
public:
    CEventView(const LoaderSettings& settings, const IClock& clock);

    void AddSink(IRunEventSink& sink) { m_sinks.push_back(&sink); }
    // The reader's device and USB port path, copied into every event.
    void SetSource(std::string strDevice, std::string strUsbPath);
    // Called at every event pump, for what the run watches while the job runs.
    void SetPumpHook(std::function<void()> fnHook) { m_fnPumpHook = std::move(fnHook); }

    // The events that come from the run rather than the job.
    void EmitStart(StartEvent event);
    void EmitDone(DoneEvent event);

    // Seconds since the view was made, as every event carries them.
    double ElapsedS() const;
    // The phase of the step running now ("" before the first).
    const std::string& CurrentPhase() const { return m_strPhase; }
    // What the job showed last.
    const std::string& ResultText() const { return m_strResult; }
    bool ResultOk() const { return m_bResultOk; }

    void BeginRun() override;
    void SetStatusLine(const std::string& strLine) override;
    void SetStepText(const std::string& strText) override;
    void SetCurrentProgress(int nPercent) override;
    void SetOverallProgress(int nPercent) override;
    void PumpEvents() override;
    void AddDownloadedFile(const std::string& strName) override;
    void ShowResult(const std::string& strText, bool bSuccess) override;
    void ShowFailureMessage(const std::string& strMessage) override;
    void EndCommandLineRun(int nExitCode) override;
    void EnableBackAndFinish() override;
    void BeginFile(const std::string& strPath, const std::string& strName,
                   const DownloadPlan& plan) override;
    void BeginStep(DownloadStep eStep) override;
    void SetPhase(int nPhase) override;
    void ReaderReconnected(const ReaderInfo& info) override;
    void SkipFile(const std::string& strPath, const std::string& strName, int nVersion) override;
    void EndFile(const std::string& strName, bool bOk) override;

private:
    void EmitIdentity(const ReaderInfo& info, const std::string& strLine);
    // The file event of a file that begins (its plan left empty); the file becomes current.
    FileEvent BeginFileEvent(const std::string& strPath, const std::string& strName);
    // The file's end, with the progress it left; the phase ends with it.
    void EmitFileDone(const std::string& strName, bool bOk, bool bSkipped);
    template <typename Event>
    void Emit(void (IRunEventSink::*pMethod)(const Event&), Event event);
    void ChangePhase(const std::string& strPhase);

    const LoaderSettings& m_settings;
    const IClock& m_clock;
    std::int64_t m_nStartMs;
    std::vector<IRunEventSink*> m_sinks;
    std::function<void()> m_fnPumpHook;
    std::string m_strDevice;
    std::string m_strUsbPath;
    std::string m_strFile;
    std::int64_t m_nFileSize = -1;
    std::int64_t m_nBytesSent = 0;
    std::string m_strPhase;
    int m_nCurrent = 0;
    int m_nOverall = 0;
    std::string m_strResult;
    bool m_bResultOk = false;
};
