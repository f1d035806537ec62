// SPDX-License-Identifier: MIT
#include "core/app/PersistedSettings.h"

#include "core/app/LoaderSettings.h"
#include "core/transport/CHidDevice.h"

namespace {

// Moves the run's settings between a LoaderSettings record and named 32-bit values in a store, and
// hands the store's device overrides to the reader link. Loading and saving share the key
// constants, so renaming one leaves values saved under the old name unread. Port paths are looked
// up at each call of a mapper that keeps a reference to the store, while the USB IDs are read
// once, when the link is set up.
constexpr const char* kConnectMode = "ConnectMode";
constexpr const char* kSerialPortNum = "SerialPortNum";
constexpr const char* kBitsPerSecond = "BitsPerSecond";
constexpr const char* kVComPortNum = "VComPortNum";
constexpr const char* kSetFactoryDefs = "SetFactoryDefs";

// A stored value is taken bit for bit, as a 32-bit registry value was.
void ReadInto(const ISettingsStore& store, const char* szName, int& nField) {
    std::uint32_t nValue = 0;
    if (store.ReadUInt32(szName, nValue)) {
        // Negative numbers survive the round trip: SaveSettings stores -1 as 4294967295, and this
        // cast turns it back into -1.
        nField = static_cast<int>(nValue);
    }
}

std::uint16_t ReadUsbId(const ISettingsStore& store, const char* szName, std::uint16_t nDefault) {
    std::uint32_t nValue = 0;
    // The range check comes before the narrowing cast: 65536 would otherwise become 0, and here it
    // gives the default instead.
    if (store.ReadUInt32(szName, nValue) && nValue <= UINT16_MAX) {
        return static_cast<std::uint16_t>(nValue);
    }
    return nDefault;
}

}  // namespace

void LoadSettings(LoaderSettings& settings, const ISettingsStore& store) {
    ReadInto(store, kConnectMode, settings.m_nConnectMode);
    ReadInto(store, kSerialPortNum, settings.m_nSerialPortNum);
    ReadInto(store, kBitsPerSecond, settings.m_nBitsPerSecondIndex);
    ReadInto(store, kVComPortNum, settings.m_nVComPortNum);
    std::uint32_t nFactoryDefs = 0;
    if (store.ReadUInt32(kSetFactoryDefs, nFactoryDefs)) {
        settings.m_bSetFactoryDefs = nFactoryDefs != 0;
    }
}

bool SaveSettings(const LoaderSettings& settings, ISettingsStore& store) {
    // Values written before a refusal stay in the store; nothing is rolled back.
    return store.WriteUInt32(kConnectMode, static_cast<std::uint32_t>(settings.m_nConnectMode)) &&
           store.WriteUInt32(kSerialPortNum,
                             static_cast<std::uint32_t>(settings.m_nSerialPortNum)) &&
           store.WriteUInt32(kBitsPerSecond,
                             static_cast<std::uint32_t>(settings.m_nBitsPerSecondIndex)) &&
           store.WriteUInt32(kVComPortNum, static_cast<std::uint32_t>(settings.m_nVComPortNum)) &&
           store.WriteUInt32(kSetFactoryDefs, settings.m_bSetFactoryDefs ? 1 : 0);
}

bool ReadFastReconnect(const ISettingsStore& store) {
    std::uint32_t nValue = 0;
    return store.ReadUInt32("FastReconnect", nValue) && nValue != 0;
}

std::string PortPathFromSettings(const ISettingsStore& store, int nMode, int nPort) {
    std::string strPath;
    // An empty path counts as not set, so clearing "Ports/COM3" brings back the default path for
    // port 3.
    if (store.ReadString("Ports/COM" + std::to_string(nPort), strPath) && !strPath.empty()) {
        return strPath;
    }
    return DefaultPortPath(nMode, nPort);
}

PortPathMapper MakePortPathMapper(const ISettingsStore& store) {
    return [&store](int nMode, int nPort) { return PortPathFromSettings(store, nMode, nPort); };
}

UsbIds ReadUsbIds(const ISettingsStore& store) {
    return {ReadUsbId(store, "UsbVendorId", kReaderVendorId),
            ReadUsbId(store, "UsbProductId", kReaderProductId)};
}

UsbIds ConnectLinkToSettings(CReaderLink& link, const ISettingsStore& store) {
    link.SetPortPathMapper(MakePortPathMapper(store));
    const UsbIds usbIds = ReadUsbIds(store);
    link.SetUsbIds(usbIds.nVendorId, usbIds.nProductId);
    return usbIds;
}
