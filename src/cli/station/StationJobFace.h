// SPDX-License-Identifier: MIT
// A station's part in one reader's job: what a terminal run adds to it (events, removal watch,
// the cancel), and at its end the journal record, written and synced before the board may show
// the reader as finished.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli/station/StationJournal.h"
#include "cli/views/CReaderEventFace.h"

struct StationJobContext {
    std::string strPackage;  // the package's path and digest
    std::string strSha256;
    std::string strHost;
    // Writes the record to the journal (and counts it); called on the job's thread.
    std::function<void(const JournalRecord& record)> fnRecord;
};

class CStationJobFace final : public IReaderJobFace {
public:
    CStationJobFace(const StationJobContext& context, const ReaderFaceShared& shared,
                    const ReaderDevice& reader, LoaderSettings& settings);

    IDownloadView& View() override { return m_face.View(); }
    void OnJobStart() override;
    void OnJobEnd(ReaderOutcome& outcome, const ReaderStatus& finalStatus) override;

private:
    const StationJobContext& m_context;
    ReaderDevice m_reader;
    CReaderEventFace m_face;
    std::int64_t m_nStartMs = 0;
};

// The versions of an identity as the journal keeps them.
JournalVersions JournalVersionsOf(const ReaderInfo& info);
