// SPDX-License-Identifier: MIT
// A terminal run's part in one reader's job when several readers run: the run events of that
// reader (each naming its device and USB port path) into the shared JSON stream, a watch for
// the removal of its USB device, and the run's cancel signal passed on to every job (with the
// warning for a reader that a cancel left installing or rebooting).
#pragma once

#include <atomic>
#include <mutex>

#include "cli/multi/ReaderJobs.h"
#include "cli/output/JsonEventSink.h"
#include "cli/output/OutputStream.h"
#include "cli/output/RunLog.h"
#include "cli/process/UsbRemovalWatch.h"
#include "cli/views/CEventView.h"
#include "core/app/PersistedSettings.h"

// Passes every event on to another sink under a lock shared by all readers, so that their
// lines never mix.
class CLockedEventSink final : public IRunEventSink {
public:
    CLockedEventSink(IRunEventSink& sink, std::mutex& mutex) : m_sink(sink), m_mutex(mutex) {}

    void OnStart(const StartEvent& e) override { Locked(&IRunEventSink::OnStart, e); }
    void OnIdentity(const IdentityEvent& e) override { Locked(&IRunEventSink::OnIdentity, e); }
    void OnFile(const FileEvent& e) override { Locked(&IRunEventSink::OnFile, e); }
    void OnPhase(const PhaseEvent& e) override { Locked(&IRunEventSink::OnPhase, e); }
    void OnProgress(const ProgressEvent& e) override { Locked(&IRunEventSink::OnProgress, e); }
    void OnFileDone(const FileDoneEvent& e) override { Locked(&IRunEventSink::OnFileDone, e); }
    void OnDone(const DoneEvent& e) override { Locked(&IRunEventSink::OnDone, e); }
    void OnSummary(const SummaryEvent& e) override { Locked(&IRunEventSink::OnSummary, e); }

private:
    template <typename Event>
    void Locked(void (IRunEventSink::*pMethod)(const Event&), const Event& event) {
        std::lock_guard lock(m_mutex);
        (m_sink.*pMethod)(event);
    }

    IRunEventSink& m_sink;
    std::mutex& m_mutex;
};

struct ReaderFaceShared {
    IHidBackend* pHidBackend = nullptr;
    UsbIds usbIds{};
    COutputStream* pJsonOut = nullptr;  // --json: where the objects go; null without
    std::mutex* pJsonMutex = nullptr;
    std::atomic<bool>* pCancel = nullptr;  // set once a cancel signal came
    ILogSink* pLog = nullptr;              // -v, --log-file: the run's log; null without
    const CRunLog* pRunLog = nullptr;      // the run's log, for a failed write to its file
};

class CReaderEventFace final : public IReaderJobFace {
public:
    CReaderEventFace(const ReaderFaceShared& shared, const ReaderDevice& reader,
                     LoaderSettings& settings);
    ~CReaderEventFace() override;
    CReaderEventFace(const CReaderEventFace&) = delete;
    CReaderEventFace& operator=(const CReaderEventFace&) = delete;

    IDownloadView& View() override { return m_events; }
    void OnJobStart() override;
    void OnJobEnd(ReaderOutcome& outcome, const ReaderStatus& finalStatus) override;

private:
    const ReaderFaceShared& m_shared;
    LoaderSettings& m_settings;
    CEventView m_events;
    CUsbRemovalWatch m_watch;
    std::unique_ptr<CJsonEventSink> m_pJson;
    std::unique_ptr<CLockedEventSink> m_pLockedJson;
    std::unique_ptr<CPrefixLogSink> m_pLog;
    std::unique_ptr<CEventLog> m_pEventLog;
    bool m_bCancelNoticed = false;
    std::string m_strPhaseAtCancel;
};
