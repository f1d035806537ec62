// SPDX-License-Identifier: MIT
// The lines after the start line of a run's part of the log file: what ran, where, with which
// settings, on which package and reader, so that a log alone answers support's first questions.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/options/LinuxOptions.h"
#include "core/app/PersistedSettings.h"
#include "devices/ReaderDevice.h"
#include "settings/CQSettingsStore.h"

struct RunHeaderFacts {
    std::vector<std::string> commandLine;  // every word as given
    std::string strSettingsFile;           // empty when the store has none
    std::vector<std::pair<std::string, std::string>> settingsValues;
    std::uint16_t nVendorId = 0;
    std::uint16_t nProductId = 0;
    std::string strPackage;             // the file to download; empty when none
    int nMode = 0;                      // the connection mode of a one-reader run, else 0
    std::vector<ReaderDevice> devices;  // the readers the run opens, as far as known
    // "device" for the readers the run opens; "attached reader" when the link picks one of
    // them only as it opens (USB without --device).
    std::string strDeviceLabel = "device";
};

// The facts every run knows before it opens a reader (no mode, no devices yet).
RunHeaderFacts RunFactsOf(const LinuxOptions& options, const CQSettingsStore& store, UsbIds usbIds,
                          const std::string& strPackage);

// Whether a setting's name says that it holds a secret (a password, passphrase, token, secret,
// credential or key): such values never go into a log or a bundle.
bool IsSecretSetting(const std::string& strKey);
// The text that stands in for a secret value.
inline constexpr char kHiddenValue[] = "(hidden)";

// The command line as a shell would read it back: words quoted where they need it.
std::string QuotedCommandLine(const std::vector<std::string>& words);

// "key: value" lines, each ending in a newline and each one line of valid UTF-8 whatever the
// names and values hold: the start in UTC and local time, host, version, command line,
// settings file and values, USB IDs, the package's size and SHA-256 and those of each member
// of a zip package, and each reader's node, USB port path and serial.
std::string RunHeaderText(const RunHeaderFacts& facts);
