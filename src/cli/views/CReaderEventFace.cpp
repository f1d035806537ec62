// SPDX-License-Identifier: MIT
#include "cli/views/CReaderEventFace.h"

#include "cli/process/Signals.h"

// Connects one reader's job to the outputs and the cancel flag shared by the run. The constructor
// attaches the JSON and log sinks to m_events, whose pump hook then checks for USB removal and for
// a cancel. OnJobStart and OnJobEnd emit the framing events, the latter with the phase noted at
// the cancel. The shared struct is held by reference and must outlive this face.
CReaderEventFace::CReaderEventFace(const ReaderFaceShared& shared, const ReaderDevice& reader,
                                   LoaderSettings& settings)
    : m_shared(shared),
      m_settings(settings),
      m_events(settings, settings.m_link.Clock()),
      m_watch(*shared.pHidBackend, settings.m_link, shared.usbIds.nVendorId,
              shared.usbIds.nProductId) {
    m_events.SetSource(reader.strNode, reader.strPortPath);
    if (shared.pJsonOut != nullptr) {
        m_pJson = std::make_unique<CJsonEventSink>(*shared.pJsonOut);
        // The JSON sink belongs to this reader, but the mutex is the shared one, so pJsonMutex
        // must be set whenever pJsonOut is.
        m_pLockedJson = std::make_unique<CLockedEventSink>(*m_pJson, *shared.pJsonMutex);
        m_events.AddSink(*m_pLockedJson);
    }
    if (shared.pLog != nullptr) {
        // Each line of the shared log names its reader.
        m_pLog = std::make_unique<CPrefixLogSink>(*shared.pLog, reader.strNode + ": ");
        settings.m_link.SetLog(m_pLog.get());
        // Log() is asked only after SetLog has put the prefixing sink in place.
        m_pEventLog = std::make_unique<CEventLog>(settings.m_link.Log());
        m_events.AddSink(*m_pEventLog);
    }
    m_events.SetPumpHook([this] {
        m_watch.Check();
        if (m_shared.pCancel == nullptr) {
            return;
        }
        if (CancelSignal() != 0) {
            // A signal seen in one reader's hook reaches the others through this shared flag.
            m_shared.pCancel->store(true);
        }
        // The job stops at this pump; what it was doing tells whether the reader is busy.
        if (m_shared.pCancel->load() && !m_bCancelNoticed) {
            // Only the first pump after the cancel records the phase; later ones must not
            // overwrite it.
            m_bCancelNoticed = true;
            m_strPhaseAtCancel = m_events.CurrentPhase();
        }
    });
}

// The link outlives this face; it must not write to the face's sink afterwards.
CReaderEventFace::~CReaderEventFace() {
    m_settings.m_link.SetLog(nullptr);
}

void CReaderEventFace::OnJobStart() {
    m_events.EmitStart(StartEventOf(m_settings));
}

void CReaderEventFace::OnJobEnd(ReaderOutcome& outcome, const ReaderStatus& finalStatus) {
    const std::string strBusyHint = m_bCancelNoticed ? BusyReaderHint(m_strPhaseAtCancel) : "";
    // Without a busy hint the outcome keeps the hint it came with.
    if (!strBusyHint.empty()) {
        outcome.strHint = strBusyHint;
    }
    m_events.EmitDone(DoneEventOf(
        m_settings, finalStatus, m_events.ResultText(), strBusyHint,
        m_shared.pRunLog != nullptr ? m_shared.pRunLog->FileWriteError() : "", outcome.versions));
}
