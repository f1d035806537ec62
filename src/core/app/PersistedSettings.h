// SPDX-License-Identifier: MIT
// The run's record read from and written to the settings store, and the store's optional
// overrides for device paths and the reader's USB identity.
#pragma once

#include <cstdint>
#include <string>

#include "core/app/SettingsStore.h"
#include "core/link/CReaderLink.h"
#include "core/transport/PortPaths.h"

struct LoaderSettings;

// Reads "ConnectMode", "SerialPortNum", "BitsPerSecond", "VComPortNum" and "SetFactoryDefs", in
// that order. A missing or unreadable value leaves its field at its default; values are taken
// as stored, without range checks. "SetFactoryDefs" is true when non-zero.
void LoadSettings(LoaderSettings& settings, const ISettingsStore& store);
// Writes the same five values in the same order, "SetFactoryDefs" as 0 or 1. Stops at the first
// value the store refuses and returns false.
bool SaveSettings(const LoaderSettings& settings, ISettingsStore& store);

// "FastReconnect": non-zero makes reboot and reformat waits end once the reader is back and
// answers. Off when missing or unreadable. Not written back: it is set by hand.
bool ReadFastReconnect(const ISettingsStore& store);

// The device path of COM port nPort: the string value "Ports/COM<nPort>" when it is set and not
// empty, otherwise the default path of the connection mode.
std::string PortPathFromSettings(const ISettingsStore& store, int nMode, int nPort);
// A mapper for the reader link that asks the store at each opening. The store must outlive it.
PortPathMapper MakePortPathMapper(const ISettingsStore& store);

struct UsbIds {
    std::uint16_t nVendorId;
    std::uint16_t nProductId;
};
// The reader's USB vendor and product ID: "UsbVendorId" and "UsbProductId" (decimal, 0 to
// 65535) each override the built-in ID when present and valid.
UsbIds ReadUsbIds(const ISettingsStore& store);

// Points the reader link at the devices the store names: the COM port mapping and the USB IDs.
// Returns the USB IDs it set. The store must outlive the link's use of it.
UsbIds ConnectLinkToSettings(CReaderLink& link, const ISettingsStore& store);
