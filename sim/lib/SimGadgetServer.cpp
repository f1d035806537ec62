// SPDX-License-Identifier: MIT
#include "sim/lib/SimGadgetServer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "sim/lib/SimErrorText.h"

namespace {

constexpr int kThreadWaitMs = 1;
// Time between the start of a reboot and the unbind. A host tty loses what it has not read when
// the device goes, and the host looks for the reply that ends in a reboot once a second while
// it waits: the reader stays on the bus long enough for that look.
constexpr int kRebootUnbindDelayMs = 2000;
constexpr std::size_t kDataPerReport = kSimHidReportSize - 1;

// The first line of a small file, without its line end; empty when it cannot be read.
std::string ReadLine(const std::string& strPath) {
    const int nFd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0) {
        return {};
    }
    char szBuffer[256];
    const ssize_t nRead = read(nFd, szBuffer, sizeof szBuffer);
    close(nFd);
    std::string strLine(szBuffer, static_cast<std::size_t>(nRead > 0 ? nRead : 0));
    return strLine.substr(0, strLine.find('\n'));
}

}  // namespace

CSimGadgetServer::CSimGadgetServer(CSimReader& reader, SimGadgetPaths paths)
    : m_reader(reader),
      m_paths(std::move(paths)),
      m_bus(reader.Clock()),
      m_adapter(reader),
      m_serial(reader) {}

CSimGadgetServer::~CSimGadgetServer() {
    Stop();
}

bool CSimGadgetServer::Open(std::string* pError) {
    m_strUdc = ReadLine(m_paths.strGadgetDir + "/UDC");
    if (m_strUdc.empty() && !m_paths.strBindUdc.empty()) {
        if (!WriteUdc(m_paths.strBindUdc)) {
            SimSetError(pError,
                        "cannot bind " + m_paths.strGadgetDir + " to " + m_paths.strBindUdc);
            return false;
        }
        m_strUdc = m_paths.strBindUdc;
        // The function nodes come with the bind; the host enumerates the device meanwhile.
        for (int i = 0; i < 200 && access(m_paths.strHidPath.c_str(), F_OK) != 0; ++i) {
            usleep(5000);
        }
    }
    if (m_strUdc.empty()) {
        SimSetError(pError, m_paths.strGadgetDir + " is not bound to a USB device controller");
        return false;
    }
    if (!OpenHid(pError) || !OpenSerial(pError)) {
        CloseHid();
        return false;
    }
    m_bBound = true;
    m_adapter.SetReplugAtOnce(false);  // a real reader stays off the bus while it reboots
    m_adapter.PlugInto(m_bus, m_paths.strHidPath);
    return true;
}

bool CSimGadgetServer::Start() {
    if (!m_bBound || m_thread.joinable()) {
        return false;
    }
    m_bStop = false;
    if (HasSerial()) {
        m_serial.Start();
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CSimGadgetServer::Stop() {
    m_bStop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_serial.Stop();
    CloseHid();
}

void CSimGadgetServer::Run() {
    while (!m_bStop.load()) {
        if (m_nHid >= 0) {
            ServeHid(kThreadWaitMs);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kThreadWaitMs));
        }
        FollowPlug();
    }
}

void CSimGadgetServer::ServeHid(int nWaitMs) {
    if (!m_held) {
        Report report{};
        if (m_adapter.TakeInputReport(report.data(), report.size())) {
            m_held = report;
        }
    }
    pollfd entry{m_nHid, static_cast<short>(POLLIN | (m_held ? POLLOUT : 0)), 0};
    if (poll(&entry, 1, nWaitMs) <= 0) {
        return;
    }
    if ((entry.revents & POLLIN) != 0) {
        // The host's output report arrives without its report ID; the adapter wants it in front.
        Report report{};
        const ssize_t nRead = read(m_nHid, report.data() + 1, kDataPerReport);
        // A reader that is leaving the bus hears nothing more.
        if (nRead > 0 && m_adapter.IsPlugged()) {
            m_adapter.OnOutputReport(report.data(), static_cast<std::size_t>(nRead) + 1);
        }
    }
    if (m_held && (entry.revents & POLLOUT) != 0) {
        // One input report at a time: the function keeps only one in flight (EAGAIN otherwise).
        if (write(m_nHid, m_held->data() + 1, kDataPerReport) ==
            static_cast<ssize_t>(kDataPerReport)) {
            m_held.reset();
        }
    }
}

void CSimGadgetServer::FollowPlug() {
    m_adapter.Service();
    const bool bWanted = m_adapter.IsPlugged();
    const std::int64_t nNowMs = m_reader.Clock().NowMs();
    if (m_bBound && !bWanted) {
        if (m_nUnbindAtMs < 0) {
            const bool bPulled = m_reader.Presence() == SimPresence::Unplugged;
            m_nUnbindAtMs = nNowMs + (bPulled ? 0 : kRebootUnbindDelayMs);
        }
        if (nNowMs >= m_nUnbindAtMs) {
            m_serial.Stop();
            CloseHid();
            m_held.reset();
            m_bBound = false;
            m_nUnbindAtMs = -1;
            Tell(WriteUdc("\n") ? "unbound from " + m_strUdc : "unbind failed");
        }
        return;
    }
    m_nUnbindAtMs = -1;
    if (!m_bBound && bWanted) {
        m_bBound = true;
        Tell(WriteUdc(m_strUdc) ? "bound to " + m_strUdc : "bind failed");
        std::string strError;
        if (!OpenSerial(&strError) || (HasSerial() && !m_serial.Start())) {
            Tell(strError);
        }
    }
    // The HID node comes back with the bind; it may take a moment to appear.
    if (m_bBound && m_nHid < 0) {
        OpenHid(nullptr);
    }
}

bool CSimGadgetServer::WriteUdc(const std::string& strValue) {
    const std::string strPath = m_paths.strGadgetDir + "/UDC";
    const int nFd = open(strPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (nFd < 0) {
        return false;
    }
    const std::string strLine = strValue.back() == '\n' ? strValue : strValue + "\n";
    const bool bOk =
        write(nFd, strLine.data(), strLine.size()) == static_cast<ssize_t>(strLine.size());
    return close(nFd) == 0 && bOk;
}

bool CSimGadgetServer::OpenSerial(std::string* pError) {
    return !HasSerial() || m_serial.OpenDevice(m_paths.strTtyPath, pError);
}

bool CSimGadgetServer::OpenHid(std::string* pError) {
    if (m_nHid >= 0) {
        return true;
    }
    m_nHid = open(m_paths.strHidPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_nHid < 0) {
        SimSetError(pError, SimErrnoText(m_paths.strHidPath));
        return false;
    }
    return true;
}

void CSimGadgetServer::CloseHid() {
    if (m_nHid >= 0) {
        close(m_nHid);
        m_nHid = -1;
    }
}

void CSimGadgetServer::Tell(const std::string& strEvent) {
    if (m_fnListener && !strEvent.empty()) {
        m_fnListener(strEvent);
    }
}
