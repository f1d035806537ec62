// SPDX-License-Identifier: MIT
// Small helpers shared by the JSON outputs of the terminal run.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// An empty text is written as null, so a field is always present and "not known" stays apart
// from a real value.
inline nlohmann::json NullIfEmpty(const std::string& strText) {
    return strText.empty() ? nlohmann::json(nullptr) : nlohmann::json(strText);
}
