// SPDX-License-Identifier: MIT
#include "core/engine/presence/ReaderWaits.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/base/ConnectMode.h"
#include "core/engine/times/StepTimes.h"

bool WaitUntilReaderBack(CReaderLink& link, ReaderStatus& status, int nSeconds, void* pContext,
                         int nPhase, ProgressCallback fnCallback, IReaderReturnWatch& watch) {
    IClock& clock = link.Clock();
    const std::int64_t nStartMs = clock.NowMs();
    const int nTotalMs = nSeconds * 1000;
    const int nTickMs = nSeconds * (1000 / kWaitTicks);
    const int nReserveMs = HandshakeMs(LinkTimes{link.m_nMode, link.m_nBitsPerSecond}, true);
    auto elapsed = [&] { return static_cast<int>(clock.NowMs() - nStartMs); };
    const CWaitLog waitLog(link.Log(), clock, "wait for the reader's return", nTotalMs,
                           status.m_nCode);

    link.m_bWaiting = true;
    watch.Begin();
    bool bBack = false;
    for (int nTick = 1; nTick <= kWaitTicks; ++nTick) {
        const int nTickEndMs = nTick * nTickMs;
        while (!bBack && elapsed() < nTickEndMs) {
            if (!link.SleepInWait(std::min(kReturnPollMs, nTickEndMs - elapsed()))) {
                break;
            }
            const int nNowMs = elapsed();
            if (nNowMs + nReserveMs > nTotalMs || !watch.MayBeBack(nNowMs)) {
                continue;
            }
            ReaderStatus openStatus;
            link.Close(false);
            link.m_bOpen = false;
            bBack = link.Reopen(openStatus, true);
            if (!bBack) {
                link.Close(false);
                link.m_bOpen = false;
                // Another reader answered in the reader's place: nothing more goes to it.
                if (link.OtherReader()) {
                    status.m_nCode = openStatus.m_nCode;
                    status.m_strDetail = openStatus.m_strDetail;
                    link.m_bWaiting = false;
                    return false;
                }
                watch.NotAnswered(elapsed());
            }
        }
        if (bBack) {
            break;
        }
        if (fnCallback != nullptr && !fnCallback(pContext, nTick, nPhase)) {
            status.m_nCode = RS_CANCELLED;
            link.m_bWaiting = false;
            return false;
        }
    }
    link.m_bWaiting = false;
    return true;
}

std::function<bool()> ReaderPresenceCheck(CReaderLink& link, int nMode, int nPort,
                                          int nBitsPerSecond) {
    if (nMode != CONNECT_SERIAL) {
        return [&link, nMode, nPort] { return ReaderNodePresent(link, nMode, nPort); };
    }
    return [&link, nPort, nBitsPerSecond] {
        ReaderStatus status;
        const bool bAnswered = link.Open(status, CONNECT_SERIAL, nPort, nBitsPerSecond, false);
        link.Close(false);
        link.m_bOpen = false;
        return bAnswered;
    };
}

bool WaitForReader(IClock& clock, int nSeconds, const std::function<bool()>& fnPresent,
                   const std::function<void(int nSecondsLeft)>& fnCountdown) {
    const std::int64_t nEndMs = clock.NowMs() + static_cast<std::int64_t>(nSeconds) * 1000;
    int nShownSeconds = -1;
    for (;;) {
        if (fnPresent()) {
            return true;
        }
        const std::int64_t nLeftMs = nEndMs - clock.NowMs();
        if (nLeftMs <= 0) {
            return false;
        }
        const int nSecondsLeft = static_cast<int>((nLeftMs + 999) / 1000);
        if (fnCountdown && nSecondsLeft != nShownSeconds) {
            nShownSeconds = nSecondsLeft;
            fnCountdown(nSecondsLeft);
        }
        clock.Sleep(static_cast<int>(std::min<std::int64_t>(kPresencePollMs, nLeftMs)));
    }
}
