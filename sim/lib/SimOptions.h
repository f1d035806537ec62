// SPDX-License-Identifier: MIT
// The command line of the pellorin-sim program.
#pragma once

#include <string>
#include <vector>

#include "sim/lib/SimGadgetServer.h"
#include "sim/lib/SimReaderConfig.h"

struct SimProgramOptions {
    SimReaderConfig config;
    std::string strLink;       // symbolic link to the slave, or empty
    std::string strRecordDir;  // folder for received files, or empty
    std::string strReplay;     // a recorded session to answer from, or empty
    double dReplaySpeed = 1.0;
    SimGadgetPaths gadget;  // serves a USB gadget instead of a terminal when its folder is set
    SimFaults faults;
    bool bQuiet = false;
    bool bNewNodeAfterReboot = false;  // come back from a reboot on a new pseudo-terminal
    bool bHelp = false;
};

// Parses the arguments after the program name. False with a reason on the first bad one.
bool ParseSimOptions(const std::vector<std::string>& args, SimProgramOptions& options,
                     std::string& strError);

std::string SimUsage();
