// SPDX-License-Identifier: MIT
// Serves a simulated reader on a pseudo-terminal (the host opens the slave like a serial port)
// or on the reader's end of a real serial device, such as a USB gadget's tty.
// A background thread reads the host's bytes from the master and writes replies when they are
// due on the reader's clock; on the real clock it sleeps until then or until host bytes or a
// slave open arrive (with a virtual clock it looks at the clock about every real millisecond).
// Pieces that need a read of their own wait until the clock has moved on; the master cannot see
// when the host has read, so a piece written before the host slept may still share the host's next
// read with the one after it. While no slave is open (the host closed the port, e.g. for a reboot
// wait) the master reads fail with EIO; the server waits for the next open, and replies due
// meanwhile are lost as on a real line. An unplugged reader hangs up: the master is closed and the
// slave stays dead. On request a reader that rebooted comes back on a fresh pseudo-terminal, as a
// USB reader comes back under a new tty node: the link follows it, the old one hangs up.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/base/UniqueFd.h"
#include "sim/lib/SimReader.h"

class CSimPtyServer {
public:
    explicit CSimPtyServer(CSimReader& reader);
    ~CSimPtyServer();  // Stop()
    CSimPtyServer(const CSimPtyServer&) = delete;
    CSimPtyServer& operator=(const CSimPtyServer&) = delete;

    // Creates the pseudo-terminal pair in raw mode. False with a reason when it cannot.
    bool Open(std::string* pError = nullptr);
    // Serves on this serial device instead, in raw mode, with whatever it still held dropped.
    // Stop closes it; opening it again after a hang-up serves it anew.
    bool OpenDevice(const std::string& strPath, std::string* pError = nullptr);
    // The path the host opens, e.g. /dev/pts/3 (a served device's own path); empty before Open.
    std::string SlavePath() const;
    // Points a symbolic link at the slave (replacing an existing link atomically); it is
    // removed by Stop. While the reader reboots the link is taken away and put back when it
    // answers again, as a re-enumerating reader's device node disappears and comes back.
    bool MakeLink(const std::string& strLinkPath, std::string* pError = nullptr);

    // From the end of every reboot on, serve on a new pseudo-terminal (the link, if made, points
    // at it) and tell fnNewNode its path. Set before Start.
    void SetNewNodeAfterReboot(std::function<void(const std::string& strSlavePath)> fnNewNode);

    // Serves on a background thread until Stop.
    bool Start();
    // Stops the thread, removes the link and closes the master.
    void Stop();
    // One round of serving (read what the host sent, write what is due), then waits up to
    // nWaitMs real milliseconds for host bytes. For a caller's own loop instead of Start.
    void ServeOnce(int nWaitMs);

    bool IsRunning() const { return m_bRunning.load(); }
    // The reader was unplugged and the master closed.
    bool IsHungUp() const { return m_bHungUp.load(); }

private:
    void ReadHost();
    void WriteDue();
    void HangUp();
    // How long the serving thread may wait for host bytes before the next round.
    int NextWaitMs() const;
    void WatchSlaveOpens();
    void WaitForSlaveOpen(int nWaitMs);
    // Takes the link away during a reboot and puts it back after.
    void FollowPresence();
    bool PointLink(std::string* pError);
    void RemoveOwnLink();
    bool Adopt(int nFd, std::string strPath, std::string* pError);
    // After a reboot that is over: the reader's new node.
    void MoveToNewNodeAfterReboot();

    CSimReader& m_reader;
    int m_nMaster = -1;
    UniqueFd m_openWatch;            // inotify: opens of the slave
    mutable std::mutex m_pathMutex;  // the slave path changes on the serving thread
    std::string m_strSlavePath;
    std::function<void(const std::string&)> m_fnNewNode;
    int m_nSeenReboots = 0;
    std::string m_strLinkPath;
    bool m_bLinkAway = false;  // taken away for a reboot
    std::thread m_thread;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bHungUp{false};
    bool m_bSlaveClosed = false;       // nobody has the slave open (hang-up seen)
    std::int64_t m_nLastWriteMs = -1;  // clock time of the last write, for own-read pieces
    std::optional<SimChunk> m_held;    // taken from the reader, not yet fully written
    std::size_t m_nHeldOffset = 0;
};
