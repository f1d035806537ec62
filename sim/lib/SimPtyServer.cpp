// SPDX-License-Identifier: MIT
#include "sim/lib/SimPtyServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "sim/lib/SimErrorText.h"

namespace {

constexpr int kThreadWaitMs = 1;
// On the real clock the thread sleeps until the next due reply, host input or a slave open, but
// wakes at least this often for changes made from other threads (an unplug, new faults).
constexpr int kIdleWaitMs = 100;
constexpr std::size_t kReadBlock = 4096;

void SleepRealMs(int nMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
}

}  // namespace

CSimPtyServer::CSimPtyServer(CSimReader& reader) : m_reader(reader) {}

CSimPtyServer::~CSimPtyServer() {
    Stop();
}

bool CSimPtyServer::Open(std::string* pError) {
    if (m_nMaster >= 0) {
        return true;
    }
    const int nMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (nMaster < 0) {
        SimSetError(pError, SimErrnoText("posix_openpt"));
        return false;
    }
    char szName[128];
    if (grantpt(nMaster) != 0 || unlockpt(nMaster) != 0 ||
        ptsname_r(nMaster, szName, sizeof szName) != 0) {
        SimSetError(pError, SimErrnoText("pseudo-terminal set-up"));
        close(nMaster);
        return false;
    }
    // Raw mode for the slave, set through the master before the host opens it: no echo, no
    // line editing, no output processing.
    if (!Adopt(nMaster, szName, pError)) {
        return false;
    }
    WatchSlaveOpens();
    return true;
}

bool CSimPtyServer::OpenDevice(const std::string& strPath, std::string* pError) {
    if (m_nMaster >= 0) {
        return true;
    }
    const int nFd = open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0) {
        SimSetError(pError, SimErrnoText(strPath.c_str()));
        return false;
    }
    // Adopt has closed nFd itself when it fails.
    if (!Adopt(nFd, strPath, pError)) {
        return false;
    }
    // Bytes queued before a hang-up belong to the previous connection.
    tcflush(nFd, TCIOFLUSH);
    return true;
}

bool CSimPtyServer::Adopt(int nFd, std::string strPath, std::string* pError) {
    termios settings{};
    if (tcgetattr(nFd, &settings) != 0) {
        SimSetError(pError, SimErrnoText("tcgetattr"));
        close(nFd);
        return false;
    }
    cfmakeraw(&settings);
    if (tcsetattr(nFd, TCSANOW, &settings) != 0) {
        SimSetError(pError, SimErrnoText("tcsetattr"));
        close(nFd);
        return false;
    }
    // Nothing of the object changes until both terminal calls have worked, so a failed move after
    // a reboot can fall back to the old descriptor.
    m_nMaster = nFd;
    {
        std::lock_guard lock(m_pathMutex);
        m_strSlavePath = std::move(strPath);
    }
    // Reboots up to now are not news: a move to a new node needs the count to change from here.
    m_nSeenReboots = m_reader.RebootCount();
    m_bHungUp = false;
    m_bSlaveClosed = false;
    m_held.reset();
    m_nLastWriteMs = -1;
    return true;
}

std::string CSimPtyServer::SlavePath() const {
    std::lock_guard lock(m_pathMutex);
    return m_strSlavePath;
}

void CSimPtyServer::SetNewNodeAfterReboot(std::function<void(const std::string&)> fnNewNode) {
    m_fnNewNode = std::move(fnNewNode);
}

// The new pair is opened before the old one closes, so the new slave gets another number.
void CSimPtyServer::MoveToNewNodeAfterReboot() {
    const int nOld = m_nMaster;
    // Open returns at once while a master is set, so it is hidden for the call and put back if
    // that fails.
    m_nMaster = -1;
    if (!Open(nullptr)) {
        m_nMaster = nOld;  // stays on the old node
        return;
    }
    close(nOld);
    if (!m_strLinkPath.empty()) {
        // A link that could not be pointed counts as away, so FollowPresence tries again each
        // round while the reader is present.
        m_bLinkAway = !PointLink(nullptr);
    }
    // Under Start this runs on the serving thread, so the callback must not call Stop, which would
    // have the thread join itself.
    m_fnNewNode(SlavePath());
}

bool CSimPtyServer::MakeLink(const std::string& strLinkPath, std::string* pError) {
    if (SlavePath().empty()) {
        SimSetError(pError, "no pseudo-terminal open");
        return false;
    }
    struct stat existing {};
    // lstat looks at the link itself, so one that points nowhere is still seen as a link and may
    // be replaced.
    if (lstat(strLinkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        SimSetError(pError, strLinkPath + " exists and is not a symbolic link");
        return false;
    }
    m_strLinkPath = strLinkPath;
    if (!PointLink(pError)) {
        m_strLinkPath.clear();
        return false;
    }
    return true;
}

bool CSimPtyServer::PointLink(std::string* pError) {
    // A new link beside the old one, renamed over it: the path never dangles or goes missing.
    const std::string strTemp = m_strLinkPath + ".tmp" + std::to_string(getpid());
    unlink(strTemp.c_str());
    if (symlink(SlavePath().c_str(), strTemp.c_str()) != 0) {
        SimSetError(pError, SimErrnoText("symlink"));
        return false;
    }
    if (rename(strTemp.c_str(), m_strLinkPath.c_str()) != 0) {
        SimSetError(pError, SimErrnoText("rename"));
        unlink(strTemp.c_str());
        return false;
    }
    return true;
}

void CSimPtyServer::RemoveOwnLink() {
    // Only our own link goes; somebody may have replaced it meanwhile.
    char szTarget[256];
    // readlink adds no terminator, so the target is built from the returned length.
    const ssize_t nLength = readlink(m_strLinkPath.c_str(), szTarget, sizeof szTarget - 1);
    if (nLength > 0 && std::string(szTarget, static_cast<std::size_t>(nLength)) == SlavePath()) {
        unlink(m_strLinkPath.c_str());
    }
}

void CSimPtyServer::FollowPresence() {
    if (m_strLinkPath.empty()) {
        return;
    }
    const SimPresence presence = m_reader.Presence();
    if (presence == SimPresence::Rebooting && !m_bLinkAway) {
        RemoveOwnLink();
        m_bLinkAway = true;
    } else if (presence == SimPresence::Present && m_bLinkAway) {
        m_bLinkAway = !PointLink(nullptr);
    }
}

bool CSimPtyServer::Start() {
    if (m_nMaster < 0 || m_thread.joinable()) {
        return false;
    }
    m_bStop = false;
    m_bRunning = true;
    m_thread = std::thread([this] {
        while (!m_bStop.load() && !m_bHungUp.load()) {
            ServeOnce(NextWaitMs());
        }
        m_bRunning = false;
    });
    return true;
}

void CSimPtyServer::Stop() {
    m_bStop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_bRunning = false;
    if (!m_strLinkPath.empty()) {
        RemoveOwnLink();
        m_strLinkPath.clear();
        m_bLinkAway = false;
    }
    if (m_nMaster >= 0) {
        close(m_nMaster);
        m_nMaster = -1;
    }
    m_openWatch.Reset();
}

// A watch for opens of the slave: while nobody has it open the master reports a hang-up at
// once, so the thread waits on the watch instead of polling for the next open.
void CSimPtyServer::WatchSlaveOpens() {
    m_openWatch.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (m_openWatch.Get() >= 0 &&
        inotify_add_watch(m_openWatch.Get(), SlavePath().c_str(), IN_OPEN) < 0) {
        m_openWatch.Reset();
    }
}

void CSimPtyServer::WaitForSlaveOpen(int nWaitMs) {
    if (m_openWatch.Get() < 0) {
        SleepRealMs(nWaitMs);
        return;
    }
    pollfd entry{m_openWatch.Get(), POLLIN, 0};
    if (poll(&entry, 1, std::max(nWaitMs, 0)) > 0) {
        std::uint8_t events[4096];
        while (read(m_openWatch.Get(), events, sizeof events) > 0) {
        }
    }
}

int CSimPtyServer::NextWaitMs() const {
    // A virtual clock may jump at any moment, a held piece waits for the line or the clock, and
    // a served device's own node (not a slave of ours) shows no opens of the host's end.
    if (dynamic_cast<const SteadyClock*>(&m_reader.Clock()) == nullptr || m_held ||
        (m_bSlaveClosed && !m_openWatch)) {
        return kThreadWaitMs;
    }
    const std::int64_t nNowMs = m_reader.Clock().NowMs();
    std::int64_t nWaitMs = kIdleWaitMs;
    for (const std::int64_t nAtMs : {m_reader.NextDueMs(), m_reader.RebootEndMs()}) {
        if (nAtMs >= 0) {
            nWaitMs = std::min(nWaitMs, nAtMs - nNowMs);
        }
    }
    // A chunk already due is another channel's (the gadget's HID side takes it): never spin.
    return static_cast<int>(std::max<std::int64_t>(nWaitMs, kThreadWaitMs));
}

void CSimPtyServer::ServeOnce(int nWaitMs) {
    if (m_nMaster < 0) {
        SleepRealMs(nWaitMs);
        return;
    }
    WriteDue();
    // A reader that stopped reading leaves the host's bytes where they are.
    if (m_reader.StoppedReading()) {
        SleepRealMs(nWaitMs);
        return;
    }
    pollfd entry{m_nMaster, POLLIN, 0};
    const int nReady = poll(&entry, 1, std::max(nWaitMs, 0));
    if (nReady > 0 && (entry.revents & POLLIN) != 0) {
        m_bSlaveClosed = false;
        ReadHost();
    } else if (nReady > 0 && (entry.revents & POLLHUP) != 0) {
        // No slave open: poll does not wait, so wait for the next open instead of spinning.
        m_bSlaveClosed = true;
        WaitForSlaveOpen(nWaitMs);
    } else if (nReady == 0) {
        m_bSlaveClosed = false;
    }
    WriteDue();
    if (m_fnNewNode && m_reader.Presence() == SimPresence::Present &&
        m_reader.RebootCount() != m_nSeenReboots) {
        m_nSeenReboots = m_reader.RebootCount();
        MoveToNewNodeAfterReboot();
    }
    FollowPresence();
    if (m_reader.Presence() == SimPresence::Unplugged) {
        HangUp();
    }
}

void CSimPtyServer::ReadHost() {
    std::uint8_t block[kReadBlock];
    while (!m_reader.StoppedReading()) {
        const ssize_t nRead = read(m_nMaster, block, sizeof block);
        if (nRead > 0) {
            m_reader.Feed(block, static_cast<std::size_t>(nRead), kSimPtyChannel);
            continue;
        }
        if (nRead < 0 && errno == EIO) {
            m_bSlaveClosed = true;
        }
        return;  // EAGAIN: all read; EIO: the host closed the slave
    }
}

void CSimPtyServer::WriteDue() {
    for (;;) {
        if (!m_held) {
            m_held = m_reader.TakeDue(kSimPtyChannel);
            m_nHeldOffset = 0;
            if (!m_held) {
                return;
            }
        }
        // After a write at 500 ms, an own-read piece stays held while the clock shows 500 and goes
        // out from 501 on. A piece already partly written is not held back again.
        const std::int64_t nNowMs = m_reader.Clock().NowMs();
        // A piece that needs a read of its own waits until the host has slept once more.
        if (m_held->m_bOwnRead && m_nHeldOffset == 0 && m_nLastWriteMs >= 0 &&
            nNowMs <= m_nLastWriteMs) {
            return;
        }
        const std::vector<std::uint8_t>& bytes = m_held->m_bytes;
        // On a closed line the loop goes on until TakeDue has nothing left, so replies due now do
        // not reach the next host that opens it.
        if (m_bSlaveClosed || m_nHeldOffset >= bytes.size()) {
            m_held.reset();  // nobody listens on a closed line
            continue;
        }
        const ssize_t nWritten =
            write(m_nMaster, bytes.data() + m_nHeldOffset, bytes.size() - m_nHeldOffset);
        if (nWritten > 0) {
            m_nHeldOffset += static_cast<std::size_t>(nWritten);
            m_nLastWriteMs = nNowMs;
            if (m_nHeldOffset == bytes.size()) {
                m_held.reset();
            }
            continue;
        }
        if (nWritten < 0 && errno == EIO) {
            m_bSlaveClosed = true;
            continue;
        }
        return;  // the line is full; the rest goes out on a later round
    }
}

void CSimPtyServer::HangUp() {
    if (m_nMaster >= 0) {
        close(m_nMaster);
        m_nMaster = -1;
    }
    m_openWatch.Reset();
    m_held.reset();
    m_bHungUp = true;
}
