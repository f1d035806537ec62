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

    void Begin() override {
        m_bSeenAbsent = false;
        m_nRetryAtMs = 0;
    }
    bool MayBeBack(int nElapsedMs) override {
        const bool bPresent = m_fnPresent();
        if (!bPresent) {
            m_bSeenAbsent = true;
            return false;
        }
        return m_bSeenAbsent && nElapsedMs >= m_nRetryAtMs;
    }
    void NotAnswered(int nElapsedMs) override { m_nRetryAtMs = nElapsedMs + kProbeIntervalMs; }

private:
    std::function<bool()> m_fnPresent;
    bool m_bSeenAbsent = false;
    int m_nRetryAtMs = 0;
};

class CProbeWatch final : public IReaderReturnWatch {
public:
    void Begin() override { m_nNextMs = kProbeStartMs; }
    bool MayBeBack(int nElapsedMs) override { return nElapsedMs >= m_nNextMs; }
    void NotAnswered(int nElapsedMs) override {
        while (m_nNextMs <= nElapsedMs) {
            m_nNextMs += kProbeIntervalMs;
        }
    }

private:
    int m_nNextMs = kProbeStartMs;
};

std::function<bool()> HidPresence(IHidBackend& backend, std::uint16_t nVendorId,
                                  std::uint16_t nProductId) {
    return [&backend, nVendorId, nProductId] {
        return HidReaderPresent(backend, nVendorId, nProductId);
    };
}

std::function<bool()> NodePresence(std::string strPath) {
    return [strPath = std::move(strPath)] { return PortNodePresent(strPath); };
}

}  // namespace

bool HidReaderPresent(IHidBackend& backend, std::uint16_t nVendorId, std::uint16_t nProductId) {
    for (const HidDeviceEntry& entry : backend.Enumerate()) {
        if (entry.nVendorId == nVendorId && entry.nProductId == nProductId) {
            return true;
        }
    }
    return false;
}

bool PortNodePresent(const std::string& strPath) {
    struct stat info {};
    return !strPath.empty() && ::stat(strPath.c_str(), &info) == 0;
}

std::unique_ptr<IReaderReturnWatch> MakeHidReturnWatch(IHidBackend& backend,
                                                       std::uint16_t nVendorId,
                                                       std::uint16_t nProductId) {
    return std::make_unique<CArrivalWatch>(HidPresence(backend, nVendorId, nProductId));
}

std::unique_ptr<IReaderReturnWatch> MakeNodeReturnWatch(std::string strPath) {
    return std::make_unique<CArrivalWatch>(NodePresence(std::move(strPath)));
}

std::unique_ptr<IReaderReturnWatch> MakeProbeReturnWatch() {
    return std::make_unique<CProbeWatch>();
}

std::unique_ptr<IReaderReturnWatch> MakeReturnWatch(int nMode, bool bProbe, IHidBackend& backend,
                                                    std::uint16_t nVendorId,
                                                    std::uint16_t nProductId,
                                                    std::string strPortPath) {
    return MakeReturnWatch(nMode, bProbe,
                           nMode == CONNECT_USB ? HidPresence(backend, nVendorId, nProductId)
                                                : NodePresence(std::move(strPortPath)));
}

std::unique_ptr<IReaderReturnWatch> MakeReturnWatch(int nMode, bool bProbe,
                                                    std::function<bool()> fnPresent) {
    switch (nMode) {
        case CONNECT_USB:
        case CONNECT_VCOM:
            return std::make_unique<CArrivalWatch>(std::move(fnPresent));
        case CONNECT_SERIAL:
            return bProbe ? MakeProbeReturnWatch() : nullptr;
        default:
            return nullptr;
    }
}
