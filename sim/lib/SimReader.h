// SPDX-License-Identifier: MIT
// The simulated reader's core: no I/O. The host's byte stream goes in through Feed (commands in
// raw or packet form, in any pieces); replies come out as chunks of bytes, each due at a time
// on the reader's clock, for a transport (the HID adapter, the pseudo-terminal server) to
// deliver. It confirms installs and stores after their delays, reboots (silent, then back,
// maybe with a new identity), plays the fault switches and records everything it received.
// Thread-safe: a transport thread, the host and a test may all call it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Clock.h"
#include "sim/lib/SimReaderConfig.h"
#include "sim/lib/SimRecords.h"

// A piece of output. bOwnRead: the transport must not hand it out in the same read as the
// chunk before it (pieces of a split reply, separate stray bytes).
inline constexpr int kSimAnyChannel = 0;
inline constexpr int kSimHidChannel = 1;
inline constexpr int kSimPtyChannel = 2;

struct SimChunk {
    std::vector<std::uint8_t> m_bytes;
    std::int64_t m_nDueMs = 0;
    bool m_bOwnRead = false;
};

enum class SimPresence { Present, Rebooting, Unplugged };

class CSimReplay;

// Takes a file's bytes while they arrive: Begin at the begin command, Append for each data
// block, then End with the finished record (its m_nSize set), or Abort when the transfer breaks
// off (a reboot, an unplug, a new begin). Called with the reader locked.
class ISimFileSink {
public:
    virtual ~ISimFileSink() = default;
    virtual void Begin() = 0;
    virtual void Append(const std::uint8_t* pData, std::size_t nCount) = 0;
    virtual void End(const SimFileRecord& file) = 0;
    virtual void Abort() = 0;
};

class CSimReader {
public:
    // Told of every complete command; pFile is the file it completed (end commands), or null.
    using CommandListener =
        std::function<void(const SimCommandRecord& command, const SimFileRecord* pFile)>;

    explicit CSimReader(IClock& clock, SimReaderConfig config = {});
    ~CSimReader();
    CSimReader(const CSimReader&) = delete;
    CSimReader& operator=(const CSimReader&) = delete;

    IClock& Clock() const { return m_clock; }

    SimReaderConfig Config() const;
    void SetConfig(const SimReaderConfig& config);
    void Configure(const std::function<void(SimReaderConfig&)>& fnEdit);
    SimFaults Faults() const;
    void SetFaults(const SimFaults& faults);
    void EditFaults(const std::function<void(SimFaults&)>& fnEdit);
    // The identity the reader answers with now.
    SimIdentity Identity() const;
    std::uint32_t SourceId() const;

    // Bytes from the host, at the clock's current time.
    // nChannel names the transport (kSimHidChannel, kSimPtyChannel); replies to its commands are
    // handed only to takers of the same channel, as a reader answers on the interface asked.
    void Feed(const std::uint8_t* pData, std::size_t nCount, int nChannel = kSimAnyChannel);

    // Due time of the next chunk, or -1 when nothing is pending.
    std::int64_t NextDueMs(int nChannel = kSimAnyChannel) const;
    // Removes and returns the next chunk when it is due on the clock. Taking the last chunk of
    // a confirmation that ends in a reboot starts the reboot.
    std::optional<SimChunk> TakeDue(int nChannel = kSimAnyChannel);

    SimPresence Presence() const;
    // When the running reboot ends on the clock; -1 when it never does or none is running.
    std::int64_t RebootEndMs() const;
    // Reboots begun so far; a transport compares it to notice a reboot it has not seen.
    int RebootCount() const;
    // The reader reads its serial line no more (SimFaults::m_nStopReadingAfterBlocks).
    bool StoppedReading() const;
    // Pulls the plug (pending output is lost) or plugs the reader back in, answering again.
    void Unplug();
    void Replug();

    std::vector<SimCommandRecord> Commands() const;
    // Command bytes of the handled commands, in order ("PPPIW" after a handshake with 'W').
    std::string CommandLetters() const;
    std::vector<SimFileRecord> Files() const;
    // The last file received under this name (or one-character end command name).
    std::optional<SimFileRecord> File(const std::string& strName) const;
    SimCounters Counters() const;
    void ClearRecords();
    void SetCommandListener(CommandListener fnListener);
    // Not owned; must outlive the reader's use of it. nullptr: none.
    void SetFileSink(ISimFileSink* pSink);

    // Answers as the recording says while the host sends what it recorded, with the recorded
    // identity; from the first difference on (told to fnDiverged once, with where and what) the
    // reader answers as it normally would, in the form and with the source of the recording.
    using DivergenceListener = std::function<void(const std::string& strDivergence)>;
    void SetReplay(std::unique_ptr<CSimReplay> pReplay, DivergenceListener fnDiverged);

private:
    struct State;

    IClock& m_clock;
    mutable std::mutex m_mutex;
    std::unique_ptr<State> m_pState;
};
