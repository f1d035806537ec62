// SPDX-License-Identifier: MIT
// Whether a reader is there: the device that the link would open now, in the mode and port of
// the run (the named reader's node when the link is bound to one, otherwise the first HID device
// with the reader's IDs or the port's device path). A return watch follows one reboot or
// reformat wait and tells when the reader may be back (its node disappeared and came back, or,
// where nothing can be seen, it is time to ask).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/engine/times/TransferTimes.h"
#include "core/link/CReaderLink.h"

// The node exists (a symbolic link counts when its target does).
bool PortNodePresent(const std::string& strPath);
// USB: the link finds a HID node to open; virtual COM and RS-232: the port's node exists.
bool ReaderNodePresent(const CReaderLink& link, int nMode, int nPort);

class IReaderReturnWatch {
public:
    virtual ~IReaderReturnWatch() = default;
    // A wait begins: what was seen before it no longer counts.
    virtual void Begin() = 0;
    // Called about every kReturnPollMs; nElapsedMs since Begin. True when opening the reader is
    // worth a try now.
    virtual bool MayBeBack(int nElapsedMs) = 0;
    // An opening was tried and the reader did not answer: keep watching.
    virtual void NotAnswered(int nElapsedMs) = 0;
};

// Arrival: fnPresent answered false during the wait and answers true again.
std::unique_ptr<IReaderReturnWatch> MakeArrivalWatch(std::function<bool()> fnPresent);
// RS-232 (no arrival to see): ask after kProbeStartMs, then once every kProbeIntervalMs.
std::unique_ptr<IReaderReturnWatch> MakeProbeReturnWatch();

// The watch for the reader that the link opens in this mode and port: its arrival on USB and
// virtual COM (ReaderNodePresent), asking on RS-232 when bProbe is set; nullptr where the wait
// stays as it is. The link must outlive the watch.
std::unique_ptr<IReaderReturnWatch> MakeReturnWatch(const CReaderLink& link, int nMode, int nPort,
                                                    bool bProbe);
// The same with the reader's arrival seen through fnPresent (USB and virtual COM).
std::unique_ptr<IReaderReturnWatch> MakeReturnWatch(int nMode, bool bProbe,
                                                    std::function<bool()> fnPresent);
