// SPDX-License-Identifier: MIT
// The one line that says more about a failed command-line run than its status message: the
// device and the system's reason for a failed open, or the file and the system's reason when
// the file or package cannot be read. Front ends print it after the message.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/ReaderStatus.h"

struct LoaderSettings;

// "pellorin: /dev/ttyACM2: Device or resource busy"; empty when there is nothing to add.
std::string FailureDetail(const LoaderSettings& settings, const ReaderStatus& status,
                          std::uint16_t nVendorId, std::uint16_t nProductId);

// Why a file cannot be read ("No such file or directory", "Is a directory"); empty when it can.
std::string FileProblem(const std::string& strPath);
