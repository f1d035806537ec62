// SPDX-License-Identifier: MIT
#include "core/app/Title.h"

#include "core/app/FileVersion.h"
#include "core/base/Catalogue.h"

namespace {

// Builds the window title and the --version text from the compiled-in version constants. The
// digits of a version such as "1, 2, 3, 4" are gathered into the tag "1234", which follows
// catalogue texts 58 and 59.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string TitleFromFileVersion(std::string_view fileVersion) {
    // Characters 0, 3, 6 and 9 are the tag; the others must be the ", " separators.
    if (fileVersion.size() != 10) {
        return {};
    }
    std::string strTag;
    // Steps of 3 visit indices 0, 3, 6 and 9; at 9 no separator follows, so that check is skipped.
    for (std::size_t i = 0; i < fileVersion.size(); i += 3) {
        if (!IsDigit(fileVersion[i]) ||
            (i + 3 < fileVersion.size() && fileVersion.substr(i + 1, 2) != ", ")) {
            return {};
        }
        strTag += fileVersion[i];
    }
    std::string strTitle(CatalogText(58));
    strTitle += " - ";
    strTitle += CatalogText(59);
    strTitle += ' ';
    strTitle += strTag;
    return strTitle;
}

std::string ProgramTitle() {
    return TitleFromFileVersion(kFileVersion);
}

std::string PackageVersion() {
    return kPackageVersion;
}

std::string VersionText() {
    return "pellorin " + PackageVersion() + "\n" + ProgramTitle() + "\n";
}
