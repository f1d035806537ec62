// SPDX-License-Identifier: MIT
// What a download learnt of the reader's versions: the identity it read first and last, and the
// version that the header of each firmware file names.
#pragma once

#include <string>
#include <vector>

#include "core/base/ReaderInfo.h"

struct FirmwareFileVersion {
    std::string strName;    // as the run names the file
    int nVersion = 0;       // the version its header names
    bool bSkipped = false;  // the reader already reported that version: not sent
};

struct RunVersions {
    bool bKnown = false;  // the reader told who it is when the run began
    ReaderInfo first;     // the identity the run began with
    ReaderInfo last;      // the identity of the last reconnect; the first when none followed
    std::vector<FirmwareFileVersion> firmware;  // in the order the run met the files
    int nFilesSent = 0;                         // files whose download began
    int nFilesSkipped = 0;                      // files the reader already had

    // Every file of the run was already installed, so nothing was sent.
    bool NothingToDo() const { return nFilesSkipped > 0 && nFilesSent == 0; }
};
