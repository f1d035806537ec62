// SPDX-License-Identifier: MIT
// The link's life: construction, opening each transport, closing, and plain bytes over the
// transport that the current mode names.
#include "core/link/CReaderLink.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "core/base/StatusCodes.h"
#include "core/transport/SerialSettings.h"

namespace {

// Every time limit of a link port is 1 ms, so a read ends 1 ms after the last byte.
constexpr std::uint32_t kSerialLimitMs = kSerialReadIntervalMs;
// Used for each virtual COM opening; m_nBitsPerSecond is neither read nor changed there.
constexpr int kVirtualComBitsPerSecond = 115200;

SerialSettings LinkSerialSettings(int nBitsPerSecond) {
    SerialSettings settings;
    settings.nBitsPerSecond = nBitsPerSecond;
    settings.nDataBits = 8;
    settings.cParity = 'N';
    settings.bParityCheck = false;
    settings.nStopBits = 1;
    settings.bXonXoff = false;
    settings.bDtrRts = true;
    return settings;
}

}  // namespace

// Opens nothing. Members are built in the order the class declares them, so m_hidStore must stay
// declared ahead of m_hid, which receives it here.
CReaderLink::CReaderLink(IHidBackend& hidBackend, IClock& clock)
    : m_clock(clock), m_hid(hidBackend, m_hidStore), m_serial(clock) {}

// Members go in reverse order: the serial port (which closes itself), then the HID device.
CReaderLink::~CReaderLink() = default;

void CReaderLink::SetPortPathMapper(PortPathMapper fnMapper) {
    m_fnPortPath = std::move(fnMapper);
}

// Takes effect at the next USB opening; a device already open is not touched.
void CReaderLink::SetUsbIds(std::uint16_t nVendorId, std::uint16_t nProductId) {
    m_nVendorId = nVendorId;
    m_nProductId = nProductId;
}

void CReaderLink::SetUsbNodeResolver(UsbNodeResolver fnResolver) {
    m_fnUsbNode = std::move(fnResolver);
}

// A resolver that is set has the last word: its empty answer is returned as it is, with no
// fallback to the first matching device.
std::string CReaderLink::UsbNodeToOpen() const {
    return m_fnUsbNode ? m_fnUsbNode() : m_hid.FirstMatchPath(m_nVendorId, m_nProductId);
}

// Chosen by the stored mode, not by which device is open. With CONNECT_NONE the serial port's
// value is returned.
int CReaderLink::LastOpenErrno() const {
    return m_nMode == CONNECT_USB ? m_hid.LastOpenErrno() : m_serial.LastOpenErrno();
}

std::string CReaderLink::LastOpenPath() const {
    return m_nMode == CONNECT_USB ? m_hid.LastOpenPath() : m_serial.Path();
}

int CReaderLink::LastOpenHolderPid() const {
    return m_nMode == CONNECT_USB ? m_hid.LastOpenHolderPid() : 0;
}

// The target is stored before the attempt, so after a failed opening Reopen can try the same one
// again.
bool CReaderLink::Open(ReaderStatus& status, int nMode, int nPort, int nBitsPerSecond,
                       bool withFinalW) {
    m_nMode = nMode;
    m_nPort = nPort;
    m_nBitsPerSecond = nBitsPerSecond;
    return Reopen(status, withFinalW);
}

// After Close(true) the mode is CONNECT_NONE, which lands in the default case and fails until an
// opening sets a mode again.
bool CReaderLink::Reopen(ReaderStatus& status, bool withFinalW) {
    switch (m_nMode) {
        case CONNECT_USB:
            return OpenUsb(status, withFinalW);
        case CONNECT_SERIAL:
            return OpenSerial(status, m_nPort, m_nBitsPerSecond, withFinalW);
        case CONNECT_VCOM:
            return OpenVirtualCom(status, m_nPort, withFinalW);
        default:
            status.m_nCode = RS_BAD_CONNECT_MODE;
            return false;
    }
}

// The other transport is closed whenever it is still open, not only when the stored mode names
// it: Open stores the new mode first, which would otherwise leave the old one open.
bool CReaderLink::OpenUsb(ReaderStatus& status, bool withFinalW) {
    if (m_serial.IsOpen()) {
        m_serial.Close();
    }
    m_nMode = CONNECT_USB;
    m_strTransportFailure.clear();
    const bool bOpened = m_pEndpoint != nullptr ? m_pEndpoint->Open(CONNECT_USB, 0)
                         : m_fnUsbNode          ? OpenNamedHid(m_fnUsbNode())
                                                : m_hid.Open(m_nVendorId, m_nProductId);
    TapOpened(bOpened);
    if (!bOpened) {
        LogOpenFailure();
        status.m_nCode = RS_USB_OPEN_FAILED;
        return false;
    }
    if (m_log.Enabled(LogLevel::Info)) {
        const std::string& strNode = m_hid.CurrentPath();
        m_log.Write(LogLevel::Info,
                    "opened the USB reader" + (strNode.empty() ? "" : " " + strNode));
    }
    return Handshake(status, withFinalW);
}

bool CReaderLink::OpenNamedHid(const std::string& strNode) {
    // With the reader absent, a node still open from before is closed rather than left in use.
    if (strNode.empty()) {
        m_hid.Close();
        return false;
    }
    return m_hid.OpenPath(strNode, m_nVendorId, m_nProductId);
}

bool CReaderLink::OpenSerial(ReaderStatus& status, int nPort, int nBitsPerSecond, bool withFinalW) {
    if (m_hid.IsOpen()) {
        m_hid.Close();
    }
    m_nBitsPerSecond = nBitsPerSecond;
    m_nMode = CONNECT_SERIAL;
    m_nPort = nPort;
    return OpenSerialPort(status, nBitsPerSecond, withFinalW);
}

// Only mode and port are stored, which is all Reopen needs for this mode.
bool CReaderLink::OpenVirtualCom(ReaderStatus& status, int nPort, bool withFinalW) {
    if (m_hid.IsOpen()) {
        m_hid.Close();
    }
    m_nMode = CONNECT_VCOM;
    m_nPort = nPort;
    return OpenSerialPort(status, kVirtualComBitsPerSecond, withFinalW);
}

std::string CReaderLink::PortPath(int nMode, int nPort) const {
    return m_fnPortPath ? m_fnPortPath(nMode, nPort) : DefaultPortPath(nMode, nPort);
}

bool CReaderLink::OpenSerialPort(ReaderStatus& status, int nBitsPerSecond, bool withFinalW) {
    m_strTransportFailure.clear();
    if (m_pEndpoint != nullptr) {
        const bool bOpened = m_pEndpoint->Open(m_nMode, nBitsPerSecond);
        TapOpened(bOpened);
        if (!bOpened) {
            status.m_nCode = RS_SERIAL_OPEN_FAILED;
            return false;
        }
        return Handshake(status, withFinalW);
    }
    const int nMode = m_nMode;
    m_serial.SetPathForPort([this, nMode](int nPort) { return PortPath(nMode, nPort); });
    const bool bOpened =
        m_serial.Open(m_nPort, LinkSerialSettings(nBitsPerSecond), kSerialLimitMs, kSerialLimitMs,
                      kSerialLimitMs, kSerialLimitMs, kSerialLimitMs) == 0;
    TapOpened(bOpened);
    if (!bOpened) {
        LogOpenFailure();
        status.m_nCode = RS_SERIAL_OPEN_FAILED;
        return false;
    }
    if (m_log.Enabled(LogLevel::Info)) {
        m_log.Write(LogLevel::Info, "opened " + m_serial.Path() + " at " +
                                        std::to_string(nBitsPerSecond) + " bit/s");
    }
    return Handshake(status, withFinalW);
}

// Parts that are not known are left out. A refused port gives, for example, "open failed:
// /dev/ttyUSB0: Permission denied"; with no path and errno 0 only "open failed" remains.
void CReaderLink::LogOpenFailure() const {
    if (!m_log.Enabled(LogLevel::Info)) {
        return;
    }
    const std::string strPath = LastOpenPath();
    const int nErrno = LastOpenErrno();
    std::string strText = "open failed";
    if (!strPath.empty()) {
        strText += ": " + strPath;
    }
    if (nErrno != 0) {
        strText += std::string(": ") + std::strerror(nErrno);
    }
    m_log.Write(LogLevel::Info, strText);
}

void CReaderLink::TapOpened(bool bOk) const {
    if (m_pTap != nullptr) {
        m_pTap->Opened(m_nMode, bOk);
    }
}

void CReaderLink::Close(bool bForgetMode) {
    m_log.Write(LogLevel::Info, "close");
    if (m_pTap != nullptr) {
        m_pTap->Closed();
    }
    if (m_pEndpoint != nullptr) {
        m_pEndpoint->Close();
    } else if (m_nMode == CONNECT_USB) {
        m_hid.Close();
    } else if (m_nMode == CONNECT_SERIAL || m_nMode == CONNECT_VCOM) {
        m_serial.Close();
    }
    if (bForgetMode) {
        m_nMode = CONNECT_NONE;
    }
}

// Clears the flag without closing a device. During WaitWithProgress no reopening is started and
// the answer is true; a wait that expects a reply then finds m_bOpen false and ends with
// RS_NOT_CONNECTED.
bool CReaderLink::MarkClosed(ReaderStatus& status, bool bReopenNow) {
    m_bOpen = false;
    if (bReopenNow && !m_bWaiting) {
        return Reopen(status, true);
    }
    return true;
}

bool CReaderLink::WriteBytes(int nTimeoutMs, const std::uint8_t* pData, int nCount) {
    if (nCount > 0) {
        m_log.WriteBytes("write", pData, static_cast<std::size_t>(nCount));
    }
    const bool bWritten = WriteTransport(nTimeoutMs, pData, nCount);
    if (m_pTap != nullptr && nCount > 0) {
        m_pTap->Sent(pData, nCount, bWritten);
    }
    return bWritten;
}

bool CReaderLink::WriteTransport(int nTimeoutMs, const std::uint8_t* pData, int nCount) {
    if (m_pEndpoint != nullptr) {
        return m_nMode != CONNECT_NONE && m_pEndpoint->Write(pData, nCount);
    }
    switch (m_nMode) {
        case CONNECT_USB: {
            // hidapi keeps the system's reason in errno where it has one.
            errno = 0;
            if (m_hid.WriteBytes(nTimeoutMs, pData, nCount)) {
                return true;
            }
            NoteTransportFailure("write", true, errno != 0 ? std::strerror(errno) : "");
            return false;
        }
        case CONNECT_SERIAL:
        case CONNECT_VCOM:
            // The port's own write limits apply; the given limit is not used here.
            if (m_serial.Write(pData, nCount) == nCount) {
                return true;
            }
            NoteTransportFailure("write", m_serial.IsGone(), m_serial.LastFailure());
            return false;
        default:
            return false;
    }
}

bool CReaderLink::TransportGone() const {
    return (m_nMode == CONNECT_SERIAL || m_nMode == CONNECT_VCOM) && m_serial.IsGone();
}

bool CReaderLink::DrainOutput(int nQuietMs) {
    if (m_pEndpoint != nullptr) {
        m_pEndpoint->Drain();
        m_clock.Sleep(nQuietMs);
        return true;
    }
    if (m_nMode != CONNECT_SERIAL && m_nMode != CONNECT_VCOM) {
        Pause(nQuietMs);
        return true;
    }
    if (!m_fnWaitEvents ? m_serial.Flush(nQuietMs) : DrainWithEvents(nQuietMs)) {
        return true;
    }
    m_bOpen = false;
    NoteTransportFailure("drain", false, m_serial.LastFailure());
    return false;
}

bool CReaderLink::DrainWithEvents(int nQuietMs) {
    {
        const ExchangePauseScope scope(*this);
        if (!m_serial.Flush(0, [this] { m_fnWaitEvents(); })) {
            return false;
        }
    }
    Pause(nQuietMs);
    return true;
}

void CReaderLink::SetTransferBlock(int nBlock, int nBlocks) {
    m_nTransferBlock = nBlock;
    m_nTransferBlocks = nBlocks;
}

void CReaderLink::NoteTransportFailure(const char* szOperation, bool bGone,
                                       const std::string& strReason) {
    std::string strPlace;
    if (m_nTransferBlock > 0) {
        strPlace = " at block " + std::to_string(m_nTransferBlock) + " of " +
                   std::to_string(m_nTransferBlocks);
    }
    const std::string strWhy = strReason.empty() ? std::string() : ": " + strReason;
    m_log.Write(LogLevel::Info, std::string(szOperation) + " failed" + strPlace + strWhy);
    if (bGone) {
        if (m_pTap != nullptr) {
            m_pTap->Removed();
        }
        m_strTransportFailure = "the reader went away" + strPlace + strWhy;
    } else if (std::strcmp(szOperation, "read") == 0) {
        m_strTransportFailure = "reading from the reader failed" + strPlace + strWhy;
    } else {
        m_strTransportFailure = "the reader took no more data" + strPlace + strWhy;
    }
}

int CReaderLink::ReadBytes(int nWaitMs, std::uint8_t* pBuffer, int nCapacity) {
    Pause(nWaitMs);
    const std::int64_t nReadFromMs = m_clock.NowMs();
    int nRead = 0;
    if (m_pEndpoint != nullptr) {
        if (m_nMode != CONNECT_NONE) {
            nRead = m_pEndpoint->Read(nWaitMs, m_bPolling, pBuffer, nCapacity);
        }
    } else {
        nRead = ReadTransport(nWaitMs, pBuffer, nCapacity);
    }
    if (nRead > 0) {
        m_log.WriteBytes("read", pBuffer, static_cast<std::size_t>(nRead));
        if (m_pTap != nullptr) {
            m_pTap->Received(pBuffer, nRead, nReadFromMs);
        }
    }
    return nRead;
}

int CReaderLink::ReadTransport(int nWaitMs, std::uint8_t* pBuffer, int nCapacity) {
    switch (m_nMode) {
        case CONNECT_USB:
            // The wait is also the report's time limit: a USB read can take twice the wait.
            return m_hid.ReadBytes(nWaitMs, pBuffer, nCapacity);
        case CONNECT_SERIAL:
        case CONNECT_VCOM: {
            // A port already gone fails every read at once; its reason was logged when it went.
            const bool bWasGone = m_serial.IsGone();
            const int nRead = m_bPolling ? m_serial.ReadWaiting(pBuffer, nCapacity)
                                         : m_serial.Read(pBuffer, nCapacity);
            if (nRead == 0 && !bWasGone && !m_serial.LastFailure().empty()) {
                NoteTransportFailure("read", m_serial.IsGone(), m_serial.LastFailure());
            }
            if (nRead == 0 && m_serial.IsGone()) {
                m_bOpen = false;
                return kDeviceGone;
            }
            return nRead;
        }
        default:
            return 0;
    }
}
