// SPDX-License-Identifier: MIT
#include "core/engine/plan/RunReport.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "core/engine/files/PackageFolder.h"
#include "core/engine/rules/PackageChoices.h"
#include "core/engine/times/TransferTimes.h"

namespace {

constexpr char kNoteChecks[] = "not sent: the package fails its checks";
constexpr char kNoteStopped[] = "not sent: the run stops at the refusal before it";
constexpr char kNoteUnlisted[] = "not listed in order.txt";
constexpr char kNoteOtherChip[] = "not for this reader's radio chip";
constexpr char kNoteInstalled[] = "already installed: the reader reports version ";

// Only the first m_nCount entries of the step array are in use, so the search ends there and not
// at the end of the array.
bool IsBatchPlan(const DownloadPlan& plan) {
    return std::find(plan.m_steps, plan.m_steps + plan.m_nCount, STEP_BATCH_REBOOT) !=
           plan.m_steps + plan.m_nCount;
}

// A file's size on disk and the blocks it would take.
void SetSizeOnDisk(PlannedFile& file, const std::string& strPath, bool bBatch) {
    struct stat info {};
    // A path that is missing or is no regular file counts as 0 bytes and so 0 blocks.
    const bool bRegular = ::stat(strPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    file.nBytes = bRegular ? static_cast<long long>(info.st_size) : 0;
    // Rounds up: a file one byte longer than a block takes 2 blocks. A batch file goes out as
    // commands and not as blocks, so its count stays 0.
    file.nBlocks = bBatch ? 0 : (file.nBytes + transfer::kBlockSize - 1) / transfer::kBlockSize;
}

void Refuse(PlannedFile& file, const ReaderStatus& status) {
    file.nCode = status.m_nCode;
    file.strMessage = FormatFinalMessage(status);
}

void AddUnique(std::vector<std::string>& actions, const char* pszAction) {
    // Compares the text, not the pointer. The actions keep the order in which they first happened,
    // however many steps repeat them.
    if (std::find(actions.begin(), actions.end(), pszAction) == actions.end()) {
        actions.emplace_back(pszAction);
    }
}

bool SentCommand(const RecordedStep& step, const std::vector<StandInCommand>& commands,
                 std::uint8_t nCommand) {
    // The range is half open, so a step that sent nothing has equal ends and gives false. Both
    // indices must lie within this run's command list.
    return std::any_of(commands.begin() + static_cast<std::ptrdiff_t>(step.nFirstCommand),
                       commands.begin() + static_cast<std::ptrdiff_t>(step.nEndCommand),
                       [nCommand](const StandInCommand& c) { return c.nCommand == nCommand; });
}

// What a step that ran did besides the transfer.
void AddActions(std::vector<std::string>& actions, const RecordedStep& step,
                const std::vector<StandInCommand>& commands) {
    switch (step.eStep) {
        case STEP_AWAIT_INSTALL:
        case STEP_FIXED_INSTALL_WAIT:
            AddUnique(actions, "install");
            break;
        case STEP_REBOOT_WAIT:
            // Passing through this wait does not prove a reboot; it counts only if the link was
            // closed during the step.
            if (step.bClosedLink) {
                AddUnique(actions, "reboot");
            }
            break;
        case STEP_FIXED_REBOOT_WAIT:
            AddUnique(actions, "reboot");
            break;
        case STEP_REFORMAT_WAIT:
            AddUnique(actions, "reformat");
            break;
        case STEP_RECONNECT:
            // The reconnect step is reported as an action only if it sent 'J'; a plain reconnect
            // adds nothing.
            if (SentCommand(step, commands, 'J')) {
                AddUnique(actions, "factory defaults");
            }
            break;
        default:
            break;
    }
}

int DurationMs(const RecordedStep& step) {
    return static_cast<int>(step.nEndMs - step.nStartMs);
}

// One file as the run took it up; pSlow: the same file in the run with the slowest reader.
PlannedFile PlannedFileOf(const RecordedFile& recorded, const RecordedFile* pSlow,
                          const StandInRun& run) {
    PlannedFile file;
    file.strName = recorded.strName;
    long long nBlockBytes = 0;
    long long nBlocks = 0;
    int nTransferCommands = 0;
    std::size_t nCommands = 0;
    // One pass builds the steps, the file's time totals and its actions, and counts the commands
    // that the fields below are derived from.
    for (std::size_t i = 0; i < recorded.steps.size(); ++i) {
        const RecordedStep& step = recorded.steps[i];
        PlannedStep planned{step.eStep, {}};
        planned.time.nExpectedMs = DurationMs(step);
        // The index is valid in the slow file because SlowFile hands out only a file with the same
        // number and kinds of steps. Without one, the longest time equals the expected time.
        planned.time.nLongestMs =
            pSlow != nullptr ? DurationMs(pSlow->steps[i]) : planned.time.nExpectedMs;
        planned.time.nWaitSeconds = step.nWaitSeconds;
        file.time.nExpectedMs += planned.time.nExpectedMs;
        file.time.nLongestMs += planned.time.nLongestMs;
        file.time.nWaitSeconds += planned.time.nWaitSeconds;
        file.steps.push_back(planned);
        AddActions(file.actions, step, run.commands);
        nCommands += step.nEndCommand - step.nFirstCommand;
        // Only the send step carries the file's content; commands of other steps must not count as
        // blocks or batch commands.
        if (step.eStep != STEP_SEND) {
            continue;
        }
        for (std::size_t c = step.nFirstCommand; c < step.nEndCommand; ++c) {
            ++nTransferCommands;
            // Command '2' carries one data block. Payloads of 100, 100 and 40 bytes give 3 blocks
            // and 240 bytes.
            if (run.commands[c].nCommand == '2') {
                ++nBlocks;
                nBlockBytes += static_cast<long long>(run.commands[c].payload.size());
            }
        }
    }
    file.bSent = nCommands > 0;
    if (recorded.bSkipped) {
        file.strNote = kNoteInstalled + std::to_string(recorded.nVersion);
    }
    const bool bBatch = IsBatchPlan(recorded.plan);
    if (bBatch) {
        file.nBatchCommands = nTransferCommands;
    }
    // Blocks really sent take precedence over the size on disk. A skipped file uses its recorded
    // size, and only a file with neither is looked up on disk.
    if (nBlocks > 0) {
        file.nBytes = nBlockBytes;
        file.nBlocks = nBlocks;
    } else if (recorded.bSkipped) {
        file.nBytes = recorded.nSkippedBytes;
        file.nBlocks = (file.nBytes + transfer::kBlockSize - 1) / transfer::kBlockSize;
    } else {
        SetSizeOnDisk(file, recorded.strPath, bBatch);
    }
    // A file that did not end well takes the run's final status as its refusal. If its plan never
    // began, it was the checks that refused it.
    if (!recorded.bOk) {
        Refuse(file, run.finalStatus);
        file.bFailsChecks = !recorded.bBegun;
    }
    return file;
}

// The same file with the same steps in the slow run, if it took it up alike.
const RecordedFile* SlowFile(const StandInRun* pSlow, std::size_t nIndex,
                             const RecordedFile& file) {
    // Files are paired by their position in the run, so the slow run may have ended earlier and
    // have no file at this index.
    if (pSlow == nullptr || nIndex >= pSlow->run.files.size()) {
        return nullptr;
    }
    const RecordedFile& slow = pSlow->run.files[nIndex];
    if (slow.strPath != file.strPath || slow.steps.size() != file.steps.size()) {
        return nullptr;
    }
    // Step times are compared index by index, so one differing step kind rules out the whole file.
    for (std::size_t i = 0; i < slow.steps.size(); ++i) {
        if (slow.steps[i].eStep != file.steps[i].eStep) {
            return nullptr;
        }
    }
    return &slow;
}

}  // namespace

// The files that the run did not take up, each with its own checks: a single file refused
// before its download began; of a package, in the order the run would have met them, the order
// file's later lines, then the folder's other files.
std::vector<PlannedFile> FilesNotTakenUp(CDownloadJob& job, const LoaderSettings& settings,
                                         const RecordedRun& run) {
    std::vector<PlannedFile> others;
    std::vector<std::string> seen;
    for (const RecordedFile& file : run.files) {
        seen.push_back(file.strPath);
    }
    auto add = [&](const std::string& strPath, const std::string& strName, const char* pszNote) {
        // Files are told apart by path, and the first call for a path wins: a file listed twice
        // appears once, with its first note.
        if (std::find(seen.begin(), seen.end(), strPath) != seen.end()) {
            return;
        }
        seen.push_back(strPath);
        PlannedFile file;
        file.strName = strName;
        file.bSent = false;
        file.strNote = pszNote;
        ReaderStatus status;
        DownloadPlan plan;
        // Status and plan are new for each file, so one file's refusal does not carry over to the
        // next. A refused file keeps its note beside the code and message.
        if (!job.ClassifyFile(status, strPath, strName, nullptr, &plan)) {
            Refuse(file, status);
            file.bFailsChecks = true;
        }
        SetSizeOnDisk(file, strPath, IsBatchPlan(plan));
        others.push_back(std::move(file));
    };

    const std::string strFolder = job.PackageFolder();
    // If the run did take up the single file, its path is already in seen and the list stays
    // empty.
    if (!run.bPackage) {
        add(settings.m_strFilePath, settings.m_strFileName, "");
        return others;
    }
    if (strFolder.empty()) {
        return others;
    }
    // An empty order equals none of the values below, so a package whose order was never chosen
    // keeps this note.
    const char* pszRest = kNoteChecks;
    if (run.order == PackageOrder::kNames) {
        pszRest = kNoteStopped;
    } else if (run.order == PackageOrder::kRadioChip) {
        pszRest = kNoteOtherChip;
    } else if (run.order == PackageOrder::kOrderFile) {
        ReaderStatus status;
        std::vector<PackageEntry> entries;
        // If order.txt lists A, B and C, the folder also holds D and the run stopped at A, then B
        // and C get the "stops" note and D the "not listed" one. If the order file can't be read,
        // the rest keeps the note about failed checks.
        if (ReadOrderFile(status, strFolder, entries)) {
            pszRest = kNoteUnlisted;
            for (const PackageEntry& entry : entries) {
                add(entry.strPath, entry.strName, kNoteStopped);
            }
        }
    }
    // Runs last, so files already added from the order file keep their note. Folder and name are
    // joined without a separator, and the result must be spelled like the run's paths to be
    // recognised as seen.
    for (const std::string& strName : ListFolderFiles(strFolder)) {
        add(strFolder + strName, strName, pszRest);
    }
    return others;
}

// Adds to the report's lists and wait total and sets the code and message only on failure, so it
// expects a fresh report.
void FillReport(const StandInRun& run, const StandInRun* pSlow, PlanReport& report) {
    report.bPackage = run.run.bPackage;
    report.strModelFolder = run.run.strModelFolder;
    report.bOrderFile = run.run.order == PackageOrder::kOrderFile;
    for (std::size_t i = 0; i < run.run.files.size(); ++i) {
        const RecordedFile& recorded = run.run.files[i];
        PlannedFile file = PlannedFileOf(recorded, SlowFile(pSlow, i, recorded), run);
        // Only the wait seconds are summed over the files. The other totals come from the run's
        // end time, which also covers connecting and whatever passes between files.
        report.total.nWaitSeconds += file.time.nWaitSeconds;
        report.files.push_back(std::move(file));
    }
    report.files.insert(report.files.end(), run.others.begin(), run.others.end());
    // Connecting lasts until the first file starts: a start at 1200 ms gives 1200. If no file was
    // taken up, the whole run counts as connecting.
    report.nConnectMs =
        static_cast<int>(run.run.files.empty() ? run.run.nEndMs : run.run.files.front().nStartMs);
    report.total.nExpectedMs = static_cast<int>(run.run.nEndMs);
    // The slow run can end sooner than this one, for instance at an earlier refusal; the maximum
    // keeps the longest time from falling below the expected one.
    report.total.nLongestMs = static_cast<int>(
        pSlow != nullptr ? std::max(pSlow->run.nEndMs, run.run.nEndMs) : run.run.nEndMs);
    if (run.finalStatus.m_nCode != RS_OK) {
        report.nCode = run.finalStatus.m_nCode;
        report.strMessage = FormatFinalMessage(run.finalStatus);
    }
    for (const StandInCommand& command : run.commands) {
        // Commands that reached a rebooting reader had no effect and are left out of the report.
        if (command.bHandled) {
            report.commands.push_back({command.nCommand, command.payload, command.nAtMs});
        }
    }
}
