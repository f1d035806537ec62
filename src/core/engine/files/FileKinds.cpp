// SPDX-License-Identifier: MIT
#include "core/engine/files/FileKinds.h"

#include <algorithm>

namespace {

// ASCII only, whatever the process's locale says about other bytes.
int FoldCase(char c) {
    const int n = static_cast<unsigned char>(c);
    return n >= 'a' && n <= 'z' ? n - ('a' - 'A') : n;
}

}  // namespace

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
        if (FoldCase(strName[i]) != FoldCase(strPrefix[i])) {
            return false;
        }
    }
    return true;
}

bool EqualsNoCase(std::string_view strA, std::string_view strB) {
    return strA.size() == strB.size() && StartsWithNoCase(strA, strB);
}

bool LessNoCase(std::string_view strA, std::string_view strB) {
    const bool bFoldedLess =
        std::lexicographical_compare(strA.begin(), strA.end(), strB.begin(), strB.end(),
                                     [](char a, char b) { return FoldCase(a) < FoldCase(b); });
    if (bFoldedLess || !EqualsNoCase(strA, strB)) {
        return bFoldedLess;
    }
    return strA < strB;
}

bool EndsWithNoCase(std::string_view strName, std::string_view strSuffix) {
    return strName.size() >= strSuffix.size() &&
           StartsWithNoCase(strName.substr(strName.size() - strSuffix.size()), strSuffix);
}

bool IsZipPackagePath(std::string_view strPath) {
    const auto nSlash = strPath.rfind('/');
    const std::string_view strName =
        nSlash == std::string_view::npos ? strPath : strPath.substr(nSlash + 1);
    return EndsWithNoCase(strName, ".zip");
}
