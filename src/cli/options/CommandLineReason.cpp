// SPDX-License-Identifier: MIT
#include "cli/options/CommandLineReason.h"

#include <cctype>
#include <optional>
#include <string_view>

namespace {

// Turns the raw arguments of a refused download command line into one line that says why. A single
// pass over the tokens gathers flags; the checks after it run from the broadest fault (a lone
// file, the token count) to the narrowest (mode, file name), and the first that fits is returned.
// When none fits, the answer falls back to the length of the path.
constexpr int kMinTokens = 4;
constexpr int kMaxTokens = 8;

std::string Lower(std::string_view text) {
    std::string strLower(text);
    for (char& c : strLower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return strLower;
}

bool IsMode(const std::string& strValue) {
    return strValue == "usb" || strValue == "serial" || strValue == "vcom";
}

}  // namespace

std::string CommandLineReason(int argc, const char* const* argv) {
    const int nTokens = argc - 1;
    bool bHelp = false;
    bool bMode = false;
    bool bFile = false;
    bool bFileOption = false;
    std::optional<std::string> badMode;
    // i moves by one even after a value: in "-f -c usb" the word -c counts as the file name and
    // then as an option, so both bFile and bMode are set.
    for (int i = 1; i < argc; ++i) {
        const std::string strToken = Lower(argv[i]);
        const char* szValue = i + 1 < argc ? argv[i + 1] : nullptr;
        if (strToken == "-h") {
            bHelp = true;
            break;
        }
        if (strToken == "-c" && szValue != nullptr) {
            if (IsMode(Lower(szValue))) {
                bMode = true;
            } else {
                // Kept as typed, not lowered, so that the message quotes the user's own spelling.
                badMode = szValue;
            }
        }
        if (strToken == "-f") {
            bFileOption = true;
            bFile = bFile || (szValue != nullptr && *szValue != '\0');
        }
    }
    if (nTokens == 1 && argv[1][0] != '-') {
        return "a file alone opens it in the wizard, which needs a display; add -c conn_type "
               "to download it here";
    }
    if (nTokens < kMinTokens || nTokens > kMaxTokens) {
        return "the download options take 4 to 8 arguments (-f file_name -c conn_type "
               "[-p port_num] [-b bps]), not " +
               std::to_string(nTokens);
    }
    if (bHelp) {
        return "-h stands alone; it cannot be combined with a download";
    }
    if (!bMode) {
        return badMode ? "-c: \"" + *badMode + "\" is not one of usb, serial, vcom"
                       : std::string("-c is missing: one of usb, serial, vcom");
    }
    if (!bFile) {
        return bFileOption ? "-f: the file name is missing" : "-f file_name is missing";
    }
    return "-f: the path is longer than the system allows";
}
