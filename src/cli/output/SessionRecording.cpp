// SPDX-License-Identifier: MIT
#include "cli/output/SessionRecording.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/app/Title.h"

namespace {

// Ties a recording file to a reader link for the length of a run. Open checks and empties the
// file, builds a recorder on its descriptor and sets it as the link's tap; Finish undoes this in
// reverse. The link must still exist when Finish runs, since only a pointer to it is kept.
constexpr char kRecordPrefix[] = "pellorin: --record: ";

}  // namespace

std::string CSessionRecording::Conflict(const std::string& strRecordFile,
                                        const std::string& strSentFile) {
    struct stat record {};
    struct stat sent {};
    // Device and inode together identify a file, also through links. If either file cannot be
    // examined, no conflict is reported.
    if (strRecordFile.empty() || strSentFile.empty() ||
        ::stat(strRecordFile.c_str(), &record) != 0 || ::stat(strSentFile.c_str(), &sent) != 0 ||
        record.st_dev != sent.st_dev || record.st_ino != sent.st_ino) {
        return {};
    }
    return "--record: " + strRecordFile + " is the file to download; name another file";
}

bool CSessionRecording::Open(const std::string& strPath, CReaderLink& link, COutputStream& err) {
    // O_NONBLOCK: a pipe or device put there neither blocks nor is written; only a regular
    // file is kept.
    UniqueFd fd(::open(strPath.c_str(),
                       O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
    struct stat st {};
    // The file is opened without O_TRUNC and emptied only once fstat has shown a regular file. A
    // reason still empty after these steps means success.
    std::string strReason;
    if (!fd) {
        strReason =
            errno == ELOOP ? "is a symbolic link; name the file itself" : std::strerror(errno);
    } else if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        strReason = "not a regular file";
    } else if (::ftruncate(fd.Get(), 0) != 0) {
        strReason = std::strerror(errno);
    }
    if (!strReason.empty()) {
        err.Write(kRecordPrefix + strPath + ": " + strReason + "\n");
        return false;
    }
    m_strPath = strPath;
    m_fd = std::move(fd);
    // The recorder gets the number of the stored descriptor, so m_fd has to be filled first.
    m_pRecorder = std::make_unique<CSessionRecorder>(m_fd.Get(), link.Clock(),
                                                     "pellorin " + PackageVersion());
    m_pLink = &link;
    link.SetTap(m_pRecorder.get());
    return true;
}

void CSessionRecording::Finish(int nExitCode, COutputStream& err) {
    if (!m_pRecorder) {
        return;
    }
    // The tap comes off first, so that the link keeps no pointer to the recorder destroyed below.
    m_pLink->SetTap(nullptr);
    m_pRecorder->Finish(nExitCode);
    if (m_pRecorder->WriteErrno() != 0) {
        err.Write(kRecordPrefix + m_strPath + ": " + std::strerror(m_pRecorder->WriteErrno()) +
                  "; the recording is incomplete\n");
    }
    // With the recorder gone, a second Finish returns at once. It goes before the descriptor it
    // was given.
    m_pRecorder.reset();
    m_fd.Reset();
}
