// SPDX-License-Identifier: MIT
// A download job against the simulated reader on the simulated HID bus, all on one virtual
// clock: a command-line run by default, with a private temporary folder for packages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/Catalogue.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/transport/simhid/SimHidBus.h"
#include "sim/lib/SimHidAdapter.h"
#include "sim/lib/SimReader.h"
#include "unit/engine/EngineTestSupport.h"

namespace enginetest {

// What a command-line run sends before the file: the handshake (probe, three 'P', 'I') and
// the job's own identity query.
inline const std::string kConnectLetters = "\x05PPPII";
// What a reopen with the final 'W' sends to a reader in application mode.
inline const std::string kReopenLetters = "\x05PPPIW";

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        SetCurrentLanguage(Language::English);
        adapter.PlugInto(bus);
        settings.m_bCommandLine = true;
        settings.m_nConnectMode = CONNECT_USB;
        settings.m_bSetFactoryDefs = true;
        view.onPump = [this] {
            DrainWhileClosed();
            if (onPump) {
                onPump();
            }
        };
    }

    // While the link is closed nobody reads the device; its due reports are taken off it (and
    // lost) the way the kernel takes reports that no handle reads, so a reply that ends in a
    // reboot lets the reader reboot.
    void DrainWhileClosed() {
        if (!settings.m_link.m_bOpen) {
            std::uint8_t report[kSimHidReportSize];
            while (adapter.TakeInputReport(report, sizeof report)) {
            }
        }
    }

    // Writes a file into the test's folder and makes it the file of the run.
    std::string UseFile(const std::string& strName, const std::vector<std::uint8_t>& data) {
        const std::string strPath = files / strName;
        WriteFile(strPath, data);
        UsePath(strPath, strName);
        return strPath;
    }
    void UsePath(const std::string& strPath, const std::string& strName) {
        settings.m_strFilePath = strPath;
        settings.m_strFileName = strName;
    }
    // Builds a zip package in the test's folder and makes it the file of the run.
    std::unique_ptr<ZipBuilder> Package(const std::string& strName) {
        UsePath(files / strName, strName);
        return std::make_unique<ZipBuilder>(files / strName);
    }

    // Runs the job once; returns the final status code.
    int Run() {
        job.OnStartDownload();
        return job.FinalStatus().m_nCode;
    }

    // Command letters the reader received after the run's connection, with every run of data
    // blocks written as one '2'.
    std::string LettersAfterConnect() const {
        const std::string strAll = reader.CommandLetters();
        EXPECT_EQ(strAll.substr(0, kConnectLetters.size()), kConnectLetters);
        std::string strAfter;
        for (std::size_t i = kConnectLetters.size(); i < strAll.size(); ++i) {
            if (strAll[i] != '2' || strAfter.empty() || strAfter.back() != '2') {
                strAfter.push_back(strAll[i]);
            }
        }
        return strAfter;
    }
    // The records of the commands with this letter, in order.
    std::vector<SimCommandRecord> CommandsOf(std::uint8_t nLetter) const {
        std::vector<SimCommandRecord> found;
        for (const SimCommandRecord& c : reader.Commands()) {
            if (c.m_nCommand == nLetter) {
                found.push_back(c);
            }
        }
        return found;
    }
    std::vector<std::string> FileNames() const {
        std::vector<std::string> names;
        for (const SimFileRecord& f : reader.Files()) {
            names.push_back(f.m_strName);
        }
        return names;
    }

    // Called at every progress report of the job (e.g. to press Cancel).
    std::function<void()> onPump;

    VirtualClock clock;
    TempFolder files;
    TempFolder cache;
    CSimReader reader{clock};
    CSimHidBus bus{clock};
    CSimHidAdapter adapter{reader};
    LoaderSettings settings{bus, clock};
    RecordingView view;
    CDownloadJob job{settings, view, cache / "pellorin/"};
};

}  // namespace enginetest
