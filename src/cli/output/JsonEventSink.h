// SPDX-License-Identifier: MIT
// --json: one JSON object per event on its own line (JSON Lines), nothing else on the stream.
// The objects follow docs/pellorin-events.schema.json; kSchemaVersion grows when fields are
// added, and no field is ever renamed or removed.
#pragma once

#include "cli/output/OutputStream.h"
#include "cli/output/RunEvents.h"

class CJsonEventSink final : public IRunEventSink {
public:
    static constexpr int kSchemaVersion = 1;
    // Progress objects come at most this often, apart from the end of each step.
    static constexpr double kProgressIntervalS = 0.1;

    explicit CJsonEventSink(COutputStream& out) : m_out(out) {}

    void OnStart(const StartEvent& event) override;
    void OnIdentity(const IdentityEvent& event) override;
    void OnFile(const FileEvent& event) override;
    void OnPhase(const PhaseEvent& event) override;
    void OnProgress(const ProgressEvent& event) override;
    void OnFileDone(const FileDoneEvent& event) override;
    void OnDone(const DoneEvent& event) override;
    void OnSummary(const SummaryEvent& event) override;
    // The one object per reader of --list, which is no run.
    void OnReader(const ListedReaderEvent& event);

private:
    COutputStream& m_out;
    double m_dLastProgressS = -1;
    int m_nLastCurrent = -1;
    int m_nLastOverall = -1;
};
