// SPDX-License-Identifier: MIT
#include "core/engine/FileKinds.h"

#include <cctype>

// "a.b.dl" gives ".dl", and "a." gives just ".".
std::string_view FileExtension(std::string_view strName) {
    const auto nDot = strName.rfind('.');
    if (nDot == std::string_view::npos) {
        return {};
    }
    return strName.substr(nDot);
}

bool StartsWithNoCase(std::string_view strName, std::string_view strPrefix) {
    if (strName.size() < strPrefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < strPrefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(strName[i]);
        const auto b = static_cast<unsigned char>(strPrefix[i]);
        if (std::tolower(a) != std::tolower(b)) {
            return false;
        }
    }
    return true;
}

bool EndsWithNoCase(std::string_view strName, std::string_view strSuffix) {
    return strName.size() >= strSuffix.size() &&
           StartsWithNoCase(strName.substr(strName.size() - strSuffix.size()), strSuffix);
}
