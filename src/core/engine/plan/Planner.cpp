// SPDX-License-Identifier: MIT
#include "core/engine/plan/Planner.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/engine/job/CDownloadJob.h"
#include "core/engine/plan/RunRecorder.h"
#include "core/engine/plan/RunReport.h"
#include "core/engine/plan/StandInReader.h"
#include "core/engine/presence/ReaderPresence.h"
#include "core/engine/rules/PackageChoices.h"
#include "core/engine/times/TransferTimes.h"
#include "core/link/IdentityText.h"

namespace {

constexpr char kUnknownChip[] = "unknown without a reader";

// The link of a plan's run talks to the stand-in only; its HID device sees no devices.
class CNoHidDevices final : public IHidBackend {
public:
    std::vector<HidDeviceEntry> Enumerate() override { return {}; }
    Handle Open(const std::string&) override { return nullptr; }
    bool GetAttributes(Handle, std::uint16_t&, std::uint16_t&) override { return false; }
    int WriteReport(Handle, const std::uint8_t*, std::size_t, int) override { return 0; }
    int ReadReport(Handle, std::uint8_t*, std::size_t, int) override { return 0; }
    void Close(Handle) override {}
};

std::string IdentityTextOf(const ReaderInfo& info) {
    char szText[kIdentityTextBufferSize] = {};
    FormatIdentityText(info, szText);
    return szText;
}

// One run of the settings' download against a stand-in reader with these answers.
StandInRun RunAgainstStandIn(const LoaderSettings& settings, const std::string& strTempFolder,
                             const StandInAnswers& answers) {
    VirtualClock clock;
    CNoHidDevices noDevices;
    LoaderSettings runSettings(noDevices, clock);
    runSettings.m_bCommandLine = true;
    runSettings.m_nConnectMode = settings.m_nConnectMode;
    runSettings.m_nSerialPortNum = settings.m_nSerialPortNum;
    runSettings.m_nBitsPerSecondIndex = settings.m_nBitsPerSecondIndex;
    runSettings.m_nVComPortNum = settings.m_nVComPortNum;
    runSettings.m_bSetFactoryDefs = settings.m_bSetFactoryDefs;
    runSettings.m_bSkipCurrent = settings.m_bSkipCurrent;
    runSettings.m_readerInfo = settings.m_readerInfo;
    runSettings.m_strTitle = settings.m_strTitle;
    runSettings.m_strFilePath = settings.m_strFilePath;
    runSettings.m_strFileName = settings.m_strFileName;

    CStandInReader reader(clock, answers);
    runSettings.m_link.SetEndpoint(&reader);
    CRunRecorder recorder(reader, runSettings.m_link);
    CDownloadJob job(runSettings, recorder, strTempFolder);
    recorder.Follow(job);
    std::unique_ptr<IReaderReturnWatch> watch;
    if (answers.times.bFastReconnect && answers.times.nBootMs != kBootUnknown) {
        watch = MakeReturnWatch(settings.m_nConnectMode, answers.times.bProbe,
                                [&reader] { return reader.IsPresent(); });
        job.m_pReturnWatch = watch.get();
    }
    job.OnStartDownload();

    StandInRun result;
    result.run = recorder.Run();
    result.finalStatus = job.FinalStatus();
    result.commands = reader.Commands();
    result.bRadioChipAsked = reader.RadioChipAsked();
    result.others = FilesNotTakenUp(job, runSettings, result.run);
    return result;
}

// The real reader's answer to the radio chip query, asked as the run asks it.
std::optional<StandInReply> AskRadioChip(CReaderLink& link, const StandInCommand& command,
                                         std::string& strChip) {
    ReaderStatus status;
    char szText[ReaderStatus::kTextSize] = {};
    int nLength = ReaderStatus::kTextSize;
    if (link.Transact(status, transfer::kWriteTimeoutMs, command.nCommand, command.payload.data(),
                      static_cast<int>(command.payload.size()), transfer::kRadioQueryWaitMs, 'd',
                      szText, &nLength)) {
        strChip = szText;
        return StandInReply{'d', szText};
    }
    if (status.m_cResponseType != 0) {
        return StandInReply{status.m_cResponseType, status.m_szText};
    }
    return std::nullopt;
}

// Without a reader the radio chip is unknown: the run for each chip, the longest that succeeds.
void RunForEachChip(const LoaderSettings& settings, const std::string& strTempFolder,
                    StandInAnswers& answers, StandInRun& run) {
    bool bChosen = false;
    for (const RadioChip& chip : kRadioChips) {
        StandInAnswers withChip = answers;
        withChip.fnRadioChip = [pszReply = chip.pszReply](const StandInCommand&) {
            return std::optional<StandInReply>(StandInReply{'d', pszReply});
        };
        StandInRun chipRun = RunAgainstStandIn(settings, strTempFolder, withChip);
        const bool bBetter =
            !bChosen || (chipRun.finalStatus.m_nCode == RS_OK &&
                         (run.finalStatus.m_nCode != RS_OK || chipRun.run.nEndMs > run.run.nEndMs));
        if (bBetter) {
            run = std::move(chipRun);
            answers = std::move(withChip);
            bChosen = true;
        }
    }
}

}  // namespace

void PlanDownload(LoaderSettings& settings, const std::string& strTempFolder,
                  const ReaderTimes& times, bool bConnect, PlanReport& report) {
    report = {};
    CReaderLink& link = settings.m_link;
    StandInAnswers answers;
    answers.times = times;
    std::optional<std::optional<StandInReply>> radioChip;
    if (bConnect) {
        ReaderStatus status;
        if (!OpenCommandLineLink(settings, status)) {
            report.identity = settings.m_readerInfo;
            report.nCode = status.m_nCode;
            report.strMessage = FormatFinalMessage(status);
            link.Close(true);
            return;
        }
        // The handshake's identity answer first, then the job's own query.
        answers.identityTexts = {IdentityTextOf(link.m_readerInfo),
                                 IdentityTextOf(settings.m_readerInfo)};
        answers.bAnswersProbe = link.m_readerInfo.m_bPacketMode;
        answers.fnRadioChip = [&](const StandInCommand& command) {
            if (!radioChip) {
                radioChip = AskRadioChip(link, command, report.strRadioChip);
            }
            return *radioChip;
        };
    } else {
        answers.identityTexts = {IdentityTextOf(settings.m_readerInfo)};
    }
    report.identity = settings.m_readerInfo;

    StandInRun run = RunAgainstStandIn(settings, strTempFolder, answers);
    if (!bConnect && run.bRadioChipAsked) {
        report.strRadioChip = kUnknownChip;
        RunForEachChip(settings, strTempFolder, answers, run);
    }
    StandInAnswers slowest = answers;
    slowest.bConfirmAtLastPoll = true;
    slowest.times.nBootMs = kBootUnknown;
    slowest.times.bFastReconnect = false;
    const StandInRun slow = RunAgainstStandIn(settings, strTempFolder, slowest);
    if (bConnect) {
        link.Close(true);
    }
    FillReport(run, &slow, report);
}
