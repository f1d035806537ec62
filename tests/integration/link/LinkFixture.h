// SPDX-License-Identifier: MIT
// A reader link wired to a simulated reader on the virtual clock: over the simulated HID bus
// for USB, or over a real pseudo-terminal served by the simulated reader for the two serial
// modes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/Clock.h"
#include "core/base/ConnectMode.h"
#include "core/link/CReaderLink.h"
#include "core/transport/simhid/SimHidBus.h"
#include "sim/lib/SimHidAdapter.h"
#include "sim/lib/SimPtyServer.h"
#include "sim/lib/SimReader.h"

namespace linktest {

inline constexpr int kSerialPort = 3;
inline constexpr int kVirtualComPort = 4;
inline constexpr int kBitsPerSecond = 57600;

inline const char* ModeName(int nMode) {
    switch (nMode) {
        case CONNECT_USB:
            return "Usb";
        case CONNECT_SERIAL:
            return "Serial";
        case CONNECT_VCOM:
            return "VirtualCom";
        default:
            return "None";
    }
}

inline int PortOfMode(int nMode) {
    return nMode == CONNECT_VCOM ? kVirtualComPort : kSerialPort;
}

// One reader, one link. The reader sits on the bus (USB) or behind the pseudo-terminal (serial
// modes); the link's port mapper points every COM port at the pseudo-terminal.
class SimulatedLink {
public:
    explicit SimulatedLink(int nMode, SimReaderConfig config = Defaults())
        : m_nMode(nMode), m_reader(m_clock, std::move(config)) {
        if (nMode == CONNECT_USB) {
            m_adapter.PlugInto(m_bus);
        } else {
            m_pServer = std::make_unique<CSimPtyServer>(m_reader);
            std::string strError;
            EXPECT_TRUE(m_pServer->Open(&strError)) << strError;
            EXPECT_TRUE(m_pServer->Start());
            m_link.SetPortPathMapper([this](int nMapMode, int nPort) {
                m_mapped.emplace_back(nMapMode, nPort);
                return m_pServer->SlavePath();
            });
        }
    }

    // The reader's defaults with a fixed source and sequence, so runs repeat exactly.
    static SimReaderConfig Defaults() {
        SimReaderConfig config;
        config.m_nSourceId = 0x00C0FFEE;
        config.m_nFirstSequence = 0x10;
        return config;
    }

    // Opens in this link's mode through Open, as the command-line run does.
    bool Open(ReaderStatus& status, bool withFinalW = false) {
        return m_link.Open(status, m_nMode, PortOfMode(m_nMode), kBitsPerSecond, withFinalW);
    }
    // Opens and forgets what the handshake sent, for tests of later exchanges.
    void OpenAndClear() {
        ReaderStatus status;
        ASSERT_TRUE(Open(status)) << "code " << status.m_nCode;
        m_reader.ClearRecords();
    }

    int Mode() const { return m_nMode; }
    VirtualClock& Clock() { return m_clock; }
    CSimReader& Reader() { return m_reader; }
    CSimHidBus& Bus() { return m_bus; }
    CSimHidAdapter& Adapter() { return m_adapter; }
    CReaderLink& Link() { return m_link; }
    std::string SlavePath() const { return m_pServer->SlavePath(); }
    // The reader's side of the pseudo-terminal has closed after an unplug.
    bool LineHungUp() const { return m_pServer != nullptr && m_pServer->IsHungUp(); }
    // (mode, port) pairs the link asked its port mapper for.
    const std::vector<std::pair<int, int>>& MappedPorts() const { return m_mapped; }

private:
    int m_nMode;
    VirtualClock m_clock;
    CSimReader m_reader;
    CSimHidBus m_bus{m_clock};
    CSimHidAdapter m_adapter{m_reader};
    std::unique_ptr<CSimPtyServer> m_pServer;
    std::vector<std::pair<int, int>> m_mapped;
    CReaderLink m_link{m_bus, m_clock};
};

// A command as the reader recorded it.
struct SentCommand {
    std::uint8_t nCommand;
    std::vector<std::uint8_t> payload;
    SimCommandForm form;

    bool operator==(const SentCommand&) const = default;
};

inline std::vector<SentCommand> SentCommands(const CSimReader& reader) {
    std::vector<SentCommand> sent;
    for (const SimCommandRecord& record : reader.Commands()) {
        sent.push_back({record.m_nCommand, record.m_payload, record.m_form});
    }
    return sent;
}

inline void PrintTo(const SentCommand& c, std::ostream* os) {
    *os << "'" << static_cast<char>(c.nCommand) << "'/0x" << std::hex << int{c.nCommand} << " [";
    for (std::uint8_t b : c.payload) {
        *os << " " << int{b};
    }
    *os << std::dec << " ] " << (c.form == SimCommandForm::Raw ? "raw" : "packet");
}

}  // namespace linktest
