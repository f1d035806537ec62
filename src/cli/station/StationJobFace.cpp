// SPDX-License-Identifier: MIT
#include "cli/station/StationJobFace.h"

#include "core/base/Clock.h"
#include "core/base/StatusCodes.h"

// Times one reader's job and turns its end into a journal record, while an inner event face does
// the showing. OnJobStart must run first, as it sets the start time that OnJobEnd measures from.
// The record is gathered from the station's context, the device and the outcome, then handed to
// fnRecord. The context is held by reference and must outlive this object; the device is a copy.
JournalVersions JournalVersionsOf(const ReaderInfo& info) {
    return {info.m_nAppVersion, info.m_nBootVersion, info.m_nRadioVersion};
}

CStationJobFace::CStationJobFace(const StationJobContext& context, const ReaderFaceShared& shared,
                                 const ReaderDevice& reader, LoaderSettings& settings)
    : m_context(context), m_reader(reader), m_face(shared, reader, settings) {}

void CStationJobFace::OnJobStart() {
    m_nStartMs = SteadyClock::Instance().NowMs();
    m_face.OnJobStart();
}

void CStationJobFace::OnJobEnd(ReaderOutcome& outcome, const ReaderStatus& finalStatus) {
    // Runs first because it gets the outcome by a changeable reference, so the record takes the
    // outcome as the face leaves it.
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
    // Without known versions, both sets stay at 0 in the record.
    if (outcome.versions.bKnown) {
        record.before = JournalVersionsOf(outcome.versions.first);
        record.after = JournalVersionsOf(outcome.versions.last);
    }
    record.strOutcome = outcome.nCode == RS_OK          ? "done"
                        : outcome.nCode == RS_CANCELLED ? "cancelled"
                                                        : "failed";
    record.nCode = outcome.nCode;
    record.strMessage = outcome.strMessage;
    // A steady clock gives the duration, so setting the wall clock during a job doesn't distort
    // it: 2500 ms become 2.5.
    record.dDurationS = static_cast<double>(SteadyClock::Instance().NowMs() - m_nStartMs) / 1000.0;
    m_context.fnRecord(record);
}
