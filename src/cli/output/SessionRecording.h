// SPDX-License-Identifier: MIT
// The --record file of a run: created (or emptied) before the first opening, a regular file
// that is not a symbolic link, 0600 when new; the link's tap writes the session into it line by
// line and the run's exit code ends it. A failed write never stops the run.
#pragma once

#include <memory>
#include <string>

#include "cli/output/OutputStream.h"
#include "core/base/UniqueFd.h"
#include "core/link/CReaderLink.h"
#include "core/link/SessionRecorder.h"

class CSessionRecording {
public:
    // Why strRecordFile may not be recorded into beside the file that is sent (the same file:
    // the run would empty what it sends); empty when it may.
    static std::string Conflict(const std::string& strRecordFile, const std::string& strSentFile);

    // Opens the file and puts the recorder on the link's tap. False with the reason on err.
    bool Open(const std::string& strPath, CReaderLink& link, COutputStream& err);
    // Ends the recording with the exit code and takes the tap off the link.
    void Finish(int nExitCode, COutputStream& err);

private:
    std::string m_strPath;
    UniqueFd m_fd;
    std::unique_ptr<CSessionRecorder> m_pRecorder;
    CReaderLink* m_pLink = nullptr;
};
