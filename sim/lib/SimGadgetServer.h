// SPDX-License-Identifier: MIT
// Serves a simulated reader as a real USB device: the reader's end of a configfs gadget with a
// HID function (64-byte reports on its /dev/hidgN) and an ACM function (the byte stream on its
// /dev/ttyGSN). The host side is the kernel's own USB stack, so the program under test meets a
// real hidraw node and a real ttyACM.
//
// The HID reports go through the same adapter as on the simulated bus; the adapter's plug state
// drives the gadget: when the reader reboots or is unplugged the gadget is unbound from its
// controller (its host nodes vanish), and bound again once the reader answers again (they come
// back where the kernel puts them). The gadget must be bound when Open is called.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/transport/simhid/SimHidBus.h"
#include "sim/lib/SimHidAdapter.h"
#include "sim/lib/SimPtyServer.h"
#include "sim/lib/SimReader.h"

struct SimGadgetPaths {
    std::string strGadgetDir;  // configfs folder, e.g. /sys/kernel/config/usb_gadget/g1
    std::string strHidPath = "/dev/hidg0";
    std::string strTtyPath = "/dev/ttyGS0";  // empty: a gadget without a serial function
    // A controller to bind an unbound gadget to before serving it, as a reader is plugged in;
    // empty: the gadget must be bound already.
    std::string strBindUdc;
};

class CSimGadgetServer {
public:
    // Told of every unbind and bind, with a short text for the log.
    using EventListener = std::function<void(const std::string& strEvent)>;

    CSimGadgetServer(CSimReader& reader, SimGadgetPaths paths);
    ~CSimGadgetServer();  // Stop()
    CSimGadgetServer(const CSimGadgetServer&) = delete;
    CSimGadgetServer& operator=(const CSimGadgetServer&) = delete;

    void SetEventListener(EventListener fnListener) { m_fnListener = std::move(fnListener); }

    // Learns the controller the gadget is bound to and opens both function nodes. False with a
    // reason when the gadget is not bound or a node cannot be opened.
    bool Open(std::string* pError = nullptr);
    // Serves on a background thread until Stop.
    bool Start();
    // Stops serving; the gadget stays in whatever state it is.
    void Stop();

private:
    using Report = std::array<std::uint8_t, kSimHidReportSize>;

    void Run();
    void ServeHid(int nWaitMs);
    void FollowPlug();
    bool WriteUdc(const std::string& strValue);
    bool HasSerial() const { return !m_paths.strTtyPath.empty(); }
    bool OpenSerial(std::string* pError);
    bool OpenHid(std::string* pError);
    void CloseHid();
    void Tell(const std::string& strEvent);

    CSimReader& m_reader;
    SimGadgetPaths m_paths;
    CSimHidBus m_bus;  // private: only the adapter's plug state is read from it
    CSimHidAdapter m_adapter;
    CSimPtyServer m_serial;
    EventListener m_fnListener;
    std::string m_strUdc;
    int m_nHid = -1;
    bool m_bBound = false;
    std::int64_t m_nUnbindAtMs = -1;  // when a pending unbind is due
    std::optional<Report> m_held;     // input report taken from the adapter, not yet written
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
};
