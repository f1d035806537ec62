// SPDX-License-Identifier: MIT
#include "core/engine/presence/ReaderPresence.h"

#include <sys/stat.h>

#include <functional>
#include <utility>

#include "core/base/ConnectMode.h"

namespace {

// Gone, then back: the node must be seen absent once during the wait before its presence
// counts, so the reader that is still up before its reboot is never taken for the rebooted one.
// After an opening nobody answered, the next try waits kProbeIntervalMs.
class CArrivalWatch final : public IReaderReturnWatch {
public:
    explicit CArrivalWatch(std::function<bool()> fnPresent) : m_fnPresent(std::move(fnPresent)) {}

    // Clears both fields so that one watch can serve several waits; the retry time of 0 allows the
    // first try as soon as the node is back.
    void Begin() override {
        m_bSeenAbsent = false;
        m_nRetryAtMs = 0;
    }
    bool MayBeBack(int nElapsedMs) override {
        // The node is looked up at each call, and an absence that falls between two calls goes
        // unnoticed. Present, absent, present gives false, false, true.
        const bool bPresent = m_fnPresent();
        if (!bPresent) {
            m_bSeenAbsent = true;
            return false;
        }
        return m_bSeenAbsent && nElapsedMs >= m_nRetryAtMs;
    }
    // m_bSeenAbsent stays set: the node has already returned, so only the time has to pass before
    // the next try.
    void NotAnswered(int nElapsedMs) override { m_nRetryAtMs = nElapsedMs + kProbeIntervalMs; }

private:
    std::function<bool()> m_fnPresent;
    bool m_bSeenAbsent = false;
    int m_nRetryAtMs = 0;
};

// Goes by time alone, for lines where no node comes and goes.
class CProbeWatch final : public IReaderReturnWatch {
public:
    void Begin() override { m_nNextMs = kProbeStartMs; }
    bool MayBeBack(int nElapsedMs) override { return nElapsedMs >= m_nNextMs; }
    void NotAnswered(int nElapsedMs) override {
        // Moves on in whole intervals from the start time, past any that were missed. If the try
        // due at the start time fails only two and a half intervals later, the next falls three
        // intervals after the start. The interval must be positive or the loop would not end.
        while (m_nNextMs <= nElapsedMs) {
            m_nNextMs += kProbeIntervalMs;
        }
    }

private:
    int m_nNextMs = kProbeStartMs;
};

}  // namespace

bool PortNodePresent(const std::string& strPath) {
    struct stat info {};
    // An empty path counts as absent without asking the system; otherwise a node of any kind will
    // do.
    return !strPath.empty() && ::stat(strPath.c_str(), &info) == 0;
}

bool ReaderNodePresent(const CReaderLink& link, int nMode, int nPort) {
    switch (nMode) {
        case CONNECT_USB:
            // The port number plays no part on USB; the link alone picks the node.
            return !link.UsbNodeToOpen().empty();
        case CONNECT_SERIAL:
        case CONNECT_VCOM:
            return PortNodePresent(link.PortPath(nMode, nPort));
        default:
            return false;
    }
}

std::unique_ptr<IReaderReturnWatch> MakeArrivalWatch(std::function<bool()> fnPresent) {
    return std::make_unique<CArrivalWatch>(std::move(fnPresent));
}

std::unique_ptr<IReaderReturnWatch> MakeProbeReturnWatch() {
    return std::make_unique<CProbeWatch>();
}

std::unique_ptr<IReaderReturnWatch> MakeReturnWatch(const CReaderLink& link, int nMode, int nPort,
                                                    bool bProbe) {
    // Mode and port are copied into the function, but the link is held by reference and asked
    // again at each poll.
    return MakeReturnWatch(nMode, bProbe,
                           [&link, nMode, nPort] { return ReaderNodePresent(link, nMode, nPort); });
}

std::unique_ptr<IReaderReturnWatch> MakeReturnWatch(int nMode, bool bProbe,
                                                    std::function<bool()> fnPresent) {
    switch (nMode) {
        case CONNECT_USB:
        case CONNECT_VCOM:
            return MakeArrivalWatch(std::move(fnPresent));
        case CONNECT_SERIAL:
            // fnPresent is not used on RS-232. Without bProbe there is no watch, so callers must
            // be ready for nullptr.
            return bProbe ? MakeProbeReturnWatch() : nullptr;
        default:
            return nullptr;
    }
}
