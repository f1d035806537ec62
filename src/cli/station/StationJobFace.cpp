// SPDX-License-Identifier: MIT
#include "cli/station/StationJobFace.h"

#include "core/base/Clock.h"
#include "core/base/StatusCodes.h"

JournalVersions JournalVersionsOf(const ReaderInfo& info) {
    return {info.m_nAppVersion, info.m_nBootVersion, info.m_nRadioVersion};
}

CStationJobFace::CStationJobFace(const StationJobContext& context, const ReaderFaceShared& shared,
                                 const ReaderDevice& reader, LoaderSettings& settings)
    : m_context(context), m_settings(settings), m_reader(reader), m_face(shared, reader, settings) {
    m_face.AddSink(*this);
}

void CStationJobFace::OnJobStart() {
    m_nStartMs = SteadyClock::Instance().NowMs();
    m_face.OnJobStart();
}

void CStationJobFace::OnIdentity(const IdentityEvent& event) {
    // The first identity is the one before the run; a reboot shows the new one.
    if (!m_bIdentified) {
        m_bIdentified = true;
        m_before = JournalVersionsOf(event.info);
    }
}

void CStationJobFace::OnJobEnd(ReaderOutcome& outcome, const ReaderStatus& finalStatus) {
    m_face.OnJobEnd(outcome, finalStatus);
    JournalRecord record;
    record.strTime = JournalTimeNow();
    record.strHost = m_context.strHost;
    record.strPackage = m_context.strPackage;
    record.strSha256 = m_context.strSha256;
    record.strSerial = m_reader.strSerial;
    record.strPort = m_reader.strPortPath.empty() ? m_reader.strNode : m_reader.strPortPath;
    record.strNode = m_reader.strNode;
    record.nReaderId = outcome.nReaderId;
    record.before = m_before;
    record.after = m_bIdentified ? JournalVersionsOf(m_settings.m_readerInfo) : m_before;
    record.strOutcome = outcome.nCode == RS_OK          ? "done"
                        : outcome.nCode == RS_CANCELLED ? "cancelled"
                                                        : "failed";
    record.nCode = outcome.nCode;
    record.strMessage = outcome.strMessage;
    record.dDurationS = static_cast<double>(SteadyClock::Instance().NowMs() - m_nStartMs) / 1000.0;
    m_context.fnRecord(record);
}
