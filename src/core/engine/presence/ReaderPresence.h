// SPDX-License-Identifier: MIT
// Whether a reader is there: its USB HID device among the attached ones, or the device node of
// its port. A return watch follows one reboot or reformat wait and tells when the reader may be
// back (its node disappeared and came back, or, where nothing can be seen, it is time to ask).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/engine/times/TransferTimes.h"
#include "core/transport/HidBackend.h"

bool HidReaderPresent(IHidBackend& backend, std::uint16_t nVendorId, std::uint16_t nProductId);
// The node exists (a symbolic link counts when its target does).
bool PortNodePresent(const std::string& strPath);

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

// USB: the reader's HID device was absent and is attached again.
std::unique_ptr<IReaderReturnWatch> MakeHidReturnWatch(IHidBackend& backend,
                                                       std::uint16_t nVendorId,
                                                       std::uint16_t nProductId);
// Virtual COM: the port's node was absent and exists again.
std::unique_ptr<IReaderReturnWatch> MakeNodeReturnWatch(std::string strPath);
// RS-232 (no arrival to see): ask after kProbeStartMs, then once every kProbeIntervalMs.
std::unique_ptr<IReaderReturnWatch> MakeProbeReturnWatch();

// The watch for a link of this mode: arrival on USB and virtual COM (strPortPath: the port's
// node), asking on RS-232 when bProbe is set; nullptr where the wait stays as it is.
std::unique_ptr<IReaderReturnWatch> MakeReturnWatch(int nMode, bool bProbe, IHidBackend& backend,
                                                    std::uint16_t nVendorId,
                                                    std::uint16_t nProductId,
                                                    std::string strPortPath);
// The same with the arrival seen through fnPresent (USB and virtual COM).
std::unique_ptr<IReaderReturnWatch> MakeReturnWatch(int nMode, bool bProbe,
                                                    std::function<bool()> fnPresent);
