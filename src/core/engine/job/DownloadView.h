// SPDX-License-Identifier: MIT
// What shows a download job: the wizard's download page or the terminal. The job calls these
// in the order of a run and never touches a widget or a terminal itself. Texts are UTF-8.
#pragma once

#include <string>

#include "core/base/ReaderInfo.h"
#include "core/engine/rules/DownloadPlan.h"

// How the files of a package go: in name order, in the order of "order.txt", or the one file
// for the reader's radio chip.
enum class PackageOrder { kNames, kOrderFile, kRadioChip };

class IDownloadView {
public:
    virtual ~IDownloadView() = default;

    // Start of a run: clear the result icon, enable the list of downloaded files, repaint.
    virtual void BeginRun() = 0;
    // The header subtitle: the connection status line (it starts with a line feed).
    virtual void SetStatusLine(const std::string& strLine) = 0;

    // The step text above the current bar; empty clears it.
    virtual void SetStepText(const std::string& strText) = 0;
    // Both bars take percentages 0 to 100.
    virtual void SetCurrentProgress(int nPercent) = 0;
    virtual void SetOverallProgress(int nPercent) = 0;
    // Called at every progress report: dispatch pending events so that Cancel and device
    // changes get in while the job runs on this thread.
    virtual void PumpEvents() = 0;

    // A file went into the reader: append its name to the list and repaint. The name comes with
    // its own bytes; show it through EscapeControlCharacters.
    virtual void AddDownloadedFile(const std::string& strName) = 0;

    // Finer events for views that report more than the page shows (the wizard ignores them).
    // A file passed its checks and its plan starts.
    virtual void BeginFile(const std::string& /*strPath*/, const std::string& /*strName*/,
                           const DownloadPlan& /*plan*/) {}
    // A firmware file passed its checks and the reader already reports the version its header
    // names (nVersion): nothing of it is sent, and the run goes on with the next file.
    virtual void SkipFile(const std::string& /*strPath*/, const std::string& /*strName*/,
                          int /*nVersion*/) {}
    // A step of the file's plan starts.
    virtual void BeginStep(DownloadStep /*eStep*/) {}
    // The progress phase changed (PHASE_ values); comes before the step text of the phase.
    virtual void SetPhase(int /*nPhase*/) {}
    // A timed wait of the step begins; it lasts nSeconds at most.
    virtual void BeginWait(int /*nSeconds*/) {}
    // A package download begins; the files of the model folder strModelFolder ("vt2", "vt3")
    // join the package's top-level files.
    virtual void BeginPackage(const std::string& /*strModelFolder*/) {}
    // Every file of the package passed its checks; they go in this order.
    virtual void ChoosePackageOrder(PackageOrder /*eOrder*/) {}
    // The link was opened again during the file's plan (after a reboot): the identity that the
    // reader now reports. m_readerInfo of the settings keeps the one the run began with.
    virtual void ReaderReconnected(const ReaderInfo& /*info*/) {}
    // The file's plan ended, carried out whole or not.
    virtual void EndFile(const std::string& /*strName*/, bool /*bOk*/) {}

    // The outcome text (strings 54 to 57) and the success or failure icon.
    virtual void ShowResult(const std::string& strText, bool bSuccess) = 0;
    // The message of the final status code after a failed interactive run (OK message box).
    virtual void ShowFailureMessage(const std::string& strMessage) = 0;

    // Command-line run only: the job is over, close with the exit code (already stored in the
    // settings' m_nExitCode).
    virtual void EndCommandLineRun(int nExitCode) = 0;
    // Last call of every run: Back and Finish become available.
    virtual void EnableBackAndFinish() = 0;
};

// A view that shows nothing, for a job that nobody watches (working out a plan's floor).
class CSilentDownloadView final : public IDownloadView {
public:
    void BeginRun() override {}
    void SetStatusLine(const std::string&) override {}
    void SetStepText(const std::string&) override {}
    void SetCurrentProgress(int) override {}
    void SetOverallProgress(int) override {}
    void PumpEvents() override {}
    void AddDownloadedFile(const std::string&) override {}
    void ShowResult(const std::string&, bool) override {}
    void ShowFailureMessage(const std::string&) override {}
    void EndCommandLineRun(int) override {}
    void EnableBackAndFinish() override {}
};
