// SPDX-License-Identifier: MIT
// A pseudo-terminal pair for serial-port tests: the port under test opens the slave by its
// path, the test plays the device on the master.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

class PtyPair {
public:
    PtyPair() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0) {
            const char* name = ::ptsname(m_master);
            m_strSlavePath = name != nullptr ? name : "";
        }
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return m_master >= 0 && !m_strSlavePath.empty(); }
    int Master() const { return m_master; }
    const std::string& SlavePath() const { return m_strSlavePath; }

    // The slave's line settings as the device side sees them.
    termios SlaveSettings() const {
        termios tio{};
        ::tcgetattr(m_master, &tio);
        return tio;
    }
    void SetSlaveSettings(const termios& tio) const { ::tcsetattr(m_master, TCSANOW, &tio); }

    void Send(const std::string& strBytes) const {
        [[maybe_unused]] const ssize_t n = ::write(m_master, strBytes.data(), strBytes.size());
    }
    // What the port wrote, waiting up to nWaitMs for the first byte.
    std::string Received(int nWaitMs = 1000) const {
        std::string strOut;
        pollfd pfd{m_master, POLLIN, 0};
        while (::poll(&pfd, 1, strOut.empty() ? nWaitMs : 0) > 0 && (pfd.revents & POLLIN)) {
            char buf[256];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            strOut.append(buf, static_cast<std::size_t>(n));
        }
        return strOut;
    }

    void CloseMaster() {
        if (m_master >= 0) {
            ::close(m_master);
            m_master = -1;
        }
    }

private:
    int m_master = -1;
    std::string m_strSlavePath;
};
