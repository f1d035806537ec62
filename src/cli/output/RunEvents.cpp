// SPDX-License-Identifier: MIT
#include "cli/output/RunEvents.h"

#include "core/base/ConnectMode.h"
#include "core/engine/files/FileKinds.h"
#include "core/engine/rules/DownloadPlan.h"

// The JSON objects carry these texts as "mode", so changing one changes the output that other
// programs read. A mode not listed gives "none".
const char* ModeName(int nMode) {
    switch (nMode) {
        case CONNECT_USB:
            return "usb";
        case CONNECT_SERIAL:
            return "serial";
        case CONNECT_VCOM:
            return "vcom";
        default:
            return "none";
    }
}

// PlanText prints these names in a column of 18 characters, which "fixed-install-wait" fills
// exactly; a longer name would push the rest of its line to the right. PlanJson writes the same
// names as "step".
const char* StepName(int nStep) {
    switch (nStep) {
        case STEP_SEND:
            return "send";
        case STEP_BATCH_REBOOT:
            return "batch-reboot";
        case STEP_EXPECT_REBOOT:
            return "expect-reboot";
        case STEP_AWAIT_INSTALL:
            return "await-install";
        case STEP_AWAIT_STORE:
            return "await-store";
        case STEP_REBOOT_WAIT:
            return "reboot-wait";
        case STEP_FIXED_REBOOT_WAIT:
            return "fixed-reboot-wait";
        case STEP_FIXED_INSTALL_WAIT:
            return "fixed-install-wait";
        case STEP_REFORMAT_WAIT:
            return "reformat-wait";
        case STEP_RECONNECT:
            return "reconnect";
        default:
            return "none";
    }
}

// Goes by the name alone and never opens the file. The package test comes after the single
// extensions, and whatever matches nothing is a plain "file".
const char* FileKindName(const std::string& strName) {
    const std::string_view ext = FileExtension(strName);
    if (ext == ".dl" || ext == ".adl") {
        return "firmware";
    }
    if (ext == ".bdl" || ext == ".mdl") {
        return "bootloader";
    }
    if (ext == ".rdl") {
        return "radio";
    }
    if (ext == ".vtb") {
        return "batch";
    }
    if (ext == ".imf") {
        return "rules";
    }
    if (ext == ".kb") {
        return "keyboard";
    }
    if (IsZipPackagePath(strName)) {
        return "package";
    }
    return "file";
}

std::string VersionChangeText(const RunVersions& versions) {
    if (!versions.bKnown) {
        return {};
    }
    auto change = [](const char* pszWhat, int nBefore, int nAfter) {
        return std::string(pszWhat) + " " + std::to_string(nBefore) + " \u2192 " +
               std::to_string(nAfter);
    };
    // The application version is shown even when it did not change, the bootloader only when it
    // did: 120 to 125 with bootloader 7 throughout gives "version 120 → 125", and a bootloader
    // going from 7 to 8 adds ", bootloader 7 → 8".
    std::string strText =
        change("version", versions.first.m_nAppVersion, versions.last.m_nAppVersion);
    if (versions.first.m_nBootVersion != versions.last.m_nBootVersion) {
        strText += ", " + change("bootloader", versions.first.m_nBootVersion,
                                 versions.last.m_nBootVersion);
    }
    return strText;
}
