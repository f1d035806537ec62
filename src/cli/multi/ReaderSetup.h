// SPDX-License-Identifier: MIT
// What the runs over several readers (--list --identify, --device, --all) share before their
// jobs start: a fresh settings record for each reader, and the code of a failed reader choice.
#pragma once

#include <mutex>
#include <string>

#include "core/app/CommandLine.h"
#include "core/app/LoaderSettings.h"
#include "core/app/PersistedSettings.h"
#include "core/base/ConnectMode.h"
#include "core/base/StatusCodes.h"

// The status of a run whose readers cannot be chosen in the connection mode nMode.
inline int OpenFailureCode(int nMode) {
    return nMode == CONNECT_USB ? RS_USB_OPEN_FAILED : RS_SERIAL_OPEN_FAILED;
}

// The connection mode and file (its path and name) of the command line, read over the stored
// settings as the single run reads them. False when the command line is no download.
inline bool ReadRunChoices(int argc, char** argv, IHidBackend& hidBackend,
                           const ISettingsStore& store, int& nMode, std::string& strFilePath,
                           std::string& strFileName) {
    LoaderSettings settings(hidBackend);
    LoadSettings(settings, store);
    if (ReadCommandLine(argc, argv, settings) != CommandLineOutcome::Accepted) {
        return false;
    }
    nMode = settings.m_nConnectMode;
    strFilePath = settings.m_strFilePath;
    strFileName = settings.m_strFileName;
    return true;
}

// Fills a fresh record as the single run does, one at a time (a settings store need not be safe
// to share between threads; the program's own one is).
class CRecordPreparer {
public:
    CRecordPreparer(int argc, char** argv, const ISettingsStore& store)
        : m_argc(argc), m_argv(argv), m_store(store) {}

    void operator()(LoaderSettings& settings) {
        std::lock_guard lock(m_mutex);
        LoadSettings(settings, m_store);
        if (m_argc > 1) {
            ReadCommandLine(m_argc, m_argv, settings);
        }
        ConnectLinkToSettings(settings.m_link, m_store);
    }

private:
    int m_argc;
    char** m_argv;
    const ISettingsStore& m_store;
    std::mutex m_mutex;
};
