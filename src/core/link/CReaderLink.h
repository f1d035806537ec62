// SPDX-License-Identifier: MIT
// The one connection to the reader: owns both transports, opens the one the connection mode
// names and ends every opening with the handshake, exchanges commands and replies, and
// remembers mode, port and bit rate so that it can reopen after a reboot or a re-plug.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/base/Clock.h"
#include "core/base/ConnectMode.h"
#include "core/base/Log.h"
#include "core/base/ReaderInfo.h"
#include "core/base/ReaderStatus.h"
#include "core/link/LinkEndpoint.h"
#include "core/link/Progress.h"
#include "core/protocol/ReplyReceiver.h"
#include "core/transport/CHidDevice.h"
#include "core/transport/CSerialPort.h"
#include "core/transport/PortPaths.h"

class CReaderLink {
public:
    explicit CReaderLink(IHidBackend& hidBackend, IClock& clock = SteadyClock::Instance());
    ~CReaderLink();
    CReaderLink(const CReaderLink&) = delete;
    CReaderLink& operator=(const CReaderLink&) = delete;

    // Wiring from the application layer: where COM ports live, and the reader's USB identity.
    void SetPortPathMapper(PortPathMapper fnMapper);
    // The device path that COM port nPort of a serial mode opens.
    std::string PortPath(int nMode, int nPort) const;
    void SetUsbIds(std::uint16_t nVendorId, std::uint16_t nProductId);
    std::uint16_t UsbVendorId() const { return m_nVendorId; }
    std::uint16_t UsbProductId() const { return m_nProductId; }
    // Where the link logs its opening, commands, replies and bytes; null for no log.
    void SetLog(ILogSink* pSink) { m_log.Attach(pSink, &m_clock); }
    const CLog& Log() const { return m_log; }
    // Names the one HID device to open, asked afresh at every USB opening (a reader that
    // rebooted may come back under another node); an empty answer means it is not present.
    // Without a resolver the first device with the reader's IDs is opened.
    using UsbNodeResolver = std::function<std::string()>;
    void SetUsbNodeResolver(UsbNodeResolver fnResolver);
    // The HID device that the next USB opening would take, looked up now; empty: none.
    std::string UsbNodeToOpen() const;
    // The HID device the link has open now; empty when none is.
    const std::string& OpenUsbNode() const { return m_hid.CurrentPath(); }
    // The HID device the link opened last, also after it closed; empty before any.
    const std::string& LastUsbNode() const { return m_hid.LastUsedPath(); }
    // Puts an endpoint in place of both transports (not owned; null: the transports again).
    void SetEndpoint(ILinkEndpoint* pEndpoint) { m_pEndpoint = pEndpoint; }
    // Shows the tap every opening, closing, removal and byte (not owned; null: none).
    void SetTap(ILinkTap* pTap) { m_pTap = pTap; }

    // Opening (each ends with the handshake) and closing.
    bool Open(ReaderStatus& status, int nMode, int nPort, int nBitsPerSecond, bool withFinalW);
    bool Reopen(ReaderStatus& status, bool withFinalW);
    bool OpenUsb(ReaderStatus& status, bool withFinalW);
    bool OpenSerial(ReaderStatus& status, int nPort, int nBitsPerSecond, bool withFinalW);
    bool OpenVirtualCom(ReaderStatus& status, int nPort, bool withFinalW);
    void Close(bool bForgetMode);
    bool MarkClosed(ReaderStatus& status, bool bReopenNow);

    // Plain bytes over the current transport. ReadBytes answers kDeviceGone (and clears
    // m_bOpen) when the serial device hung up or vanished.
    static constexpr int kDeviceGone = -1;
    bool WriteBytes(int nTimeoutMs, const std::uint8_t* pData, int nCount);
    int ReadBytes(int nWaitMs, std::uint8_t* pBuffer, int nCapacity);
    // Returns once the bytes written so far have left a serial line; nothing to do on USB.
    // False (and the link no longer open) when the line still holds them well after their
    // time on the wire. nQuietMs: then a pause of that length after the line is free.
    bool DrainOutput(int nQuietMs = 0);

    // Where a file transfer stands, for the log and the failure detail: block nBlock of
    // nBlocks, counted from 1; 0 outside the data blocks.
    void SetTransferBlock(int nBlock, int nBlocks);
    // Why the transport failed in the current exchange, one line for the user ("the reader
    // went away at block 11 of 250: Input/output error"); empty when it did not. Each command
    // and each opening starts afresh.
    const std::string& TransportFailure() const { return m_strTransportFailure; }

    // Command exchange.
    // The largest payload SendCommand takes in the send form now in use.
    int MaxPayloadLength() const;
    bool SendCommand(ReaderStatus& status, int nWriteTimeoutMs, std::uint8_t nCommand,
                     const std::uint8_t* pPayload, int nLength);
    bool ReceiveReply(ReaderStatus& status, int nWaitMs, char cExpectedType, char* pText,
                      int* pnLength, bool bNoDataIsError);
    bool Transact(ReaderStatus& status, int nWriteTimeoutMs, std::uint8_t nCommand,
                  const std::uint8_t* pPayload, int nLength, int nWaitMs, char cExpectedType,
                  char* pText, int* pnLength);
    bool WaitWithProgress(ReaderStatus& status, int nSeconds, void* pContext, int nPhase,
                          ProgressCallback fnCallback, char cExpectedType);
    // Runs at least every kWaitEventSliceMs while a timed wait sleeps, so that a front end on
    // this thread can handle its user's events between the wait's progress reports (which stay
    // one per tick). It answers false to end the current tick's sleep at once (the user
    // cancelled; the tick's report follows). None by default.
    using WaitEventHook = std::function<bool()>;
    void SetWaitEventHook(WaitEventHook fnHook) { m_fnWaitEvents = std::move(fnHook); }
    // Sleeps nMs of a timed wait, running the wait event hook after every slice of at most
    // kWaitEventSliceMs. False when the hook ended the sleep early.
    bool SleepInWait(int nMs);
    // The same up to a time on the link's clock.
    bool SleepInWaitUntil(std::int64_t nEndMs);
    // A pause inside an exchange (a reply wait, the quiet time after a block, the pause before
    // a batch command): nMs on the link's clock, never cut short. With a wait event hook the
    // hook runs at least every kWaitEventSliceMs, and the link counts as waiting meanwhile, so
    // a device event handled by the hook marks it closed rather than reopening it mid-exchange.
    void Pause(int nMs);

    // Identity and handshake.
    bool QueryReaderInfo(ReaderStatus& status, int nWriteTimeoutMs, int nWaitMs, ReaderInfo& info);
    bool ReadReaderInfo(ReaderInfo* pInfo);
    bool Handshake(ReaderStatus& status, bool withFinalW);

    // Keeps a run on one reader: with a reader ID expected (not 0), a handshake whose reader
    // answers with another ID fails with RS_NOT_CONNECTED right after the identity query (the
    // status's detail names both IDs), so nothing more reaches that reader and the link stays
    // closed. 0: any reader may answer.
    void ExpectReaderId(std::int64_t nReaderId) { m_nExpectedReaderId = nReaderId; }
    struct ReaderIdMismatch {
        std::int64_t nExpected = 0;
        std::int64_t nFound = 0;
    };
    // What the last handshake found in place of the expected reader; none when it found no
    // other reader.
    const std::optional<ReaderIdMismatch>& OtherReader() const { return m_otherReader; }
    // How often a handshake opened the link so far: a change tells that it was opened anew
    // (and m_readerInfo read afresh).
    int Openings() const { return m_nOpenings; }

    IClock& Clock() { return m_clock; }
    // errno of the transport's last failed device open (EACCES: no permission), else 0.
    int LastOpenErrno() const;
    // The device the last open tried: the serial device path, or the HID node that refused
    // to open (empty when no HID node failed).
    std::string LastOpenPath() const;
    // For a HID node refused as busy: the process that holds it, 0 when unknown or not USB.
    int LastOpenHolderPid() const;

    // Link state, read by the download steps and the wizard.
    bool m_bOpen = false;
    bool m_bInitializing = false;
    bool m_bWaiting = false;
    // Inside a pause of an exchange (see Pause): a front end's hook handles the user's events
    // then, but leaves device events for after the exchange.
    bool m_bInExchangePause = false;
    int m_nMode = CONNECT_NONE;
    int m_nPort = 0;
    int m_nBitsPerSecond = 0;
    ReaderInfo m_readerInfo;

private:
    // The drain after a block, and its quiet time, with the wait event hook running.
    bool DrainWithEvents(int nQuietMs);
    // Marks the link as waiting in an exchange pause for its lifetime.
    class ExchangePauseScope {
    public:
        explicit ExchangePauseScope(CReaderLink& link)
            : m_link(link), m_bWasWaiting(link.m_bWaiting), m_bWasInPause(link.m_bInExchangePause) {
            m_link.m_bWaiting = true;
            m_link.m_bInExchangePause = true;
        }
        ~ExchangePauseScope() {
            m_link.m_bWaiting = m_bWasWaiting;
            m_link.m_bInExchangePause = m_bWasInPause;
        }
        ExchangePauseScope(const ExchangePauseScope&) = delete;
        ExchangePauseScope& operator=(const ExchangePauseScope&) = delete;

    private:
        CReaderLink& m_link;
        bool m_bWasWaiting;
        bool m_bWasInPause;
    };
    bool OpenNamedHid(const std::string& strNode);
    // Points the serial port at the mode's device path and opens it at the given bit rate.
    bool OpenSerialPort(ReaderStatus& status, int nBitsPerSecond, bool withFinalW);
    // WriteBytes to the endpoint or the transport of the current mode.
    bool WriteTransport(int nTimeoutMs, const std::uint8_t* pData, int nCount);
    // ReadBytes from the transport of the current mode.
    int ReadTransport(int nWaitMs, std::uint8_t* pBuffer, int nCapacity);
    // Whether commands go out in raw form (a USB reader that does not take packets).
    bool SendsRaw() const;
    // The serial device hung up or vanished (HUP, EIO, ENODEV on the open port).
    bool TransportGone() const;
    void LogOpenFailure() const;
    void TapOpened(bool bOk) const;
    // Logs a failed transfer ("write failed at block 11 of 250: Input/output error") and
    // keeps it as the transport failure.
    void NoteTransportFailure(const char* szOperation, bool bGone, const std::string& strReason);

    IClock& m_clock;
    // Set for the reply polls of a timed wait: a serial read then takes only what has arrived.
    bool m_bPolling = false;
    HidInputReportStore m_hidStore;
    CHidDevice m_hid;
    CSerialPort m_serial;
    ReplyReceiver m_receiver;
    PortPathMapper m_fnPortPath;
    UsbNodeResolver m_fnUsbNode;
    ILinkEndpoint* m_pEndpoint = nullptr;
    ILinkTap* m_pTap = nullptr;
    WaitEventHook m_fnWaitEvents;
    std::uint16_t m_nVendorId = kReaderVendorId;
    std::uint16_t m_nProductId = kReaderProductId;
    std::int64_t m_nExpectedReaderId = 0;
    std::optional<ReaderIdMismatch> m_otherReader;
    int m_nOpenings = 0;
    CLog m_log;
    int m_nTransferBlock = 0;
    int m_nTransferBlocks = 0;
    std::string m_strTransportFailure;
};
