// SPDX-License-Identifier: MIT
// Seed inputs of the fuzz targets for the identity text, batch lines, firmware header and
// command line. The replay tests run them; make_seed_corpus writes them out.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using FuzzSeeds = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

namespace fuzzseeds {

inline std::vector<std::uint8_t> AsBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

inline FuzzSeeds FromTexts(const std::vector<std::pair<std::string, std::string>>& texts) {
    FuzzSeeds seeds;
    for (const auto& [name, text] : texts) {
        seeds.emplace_back(name, AsBytes(text));
    }
    return seeds;
}

}  // namespace fuzzseeds

// The text as the 'i' reply leaves it in the 255-byte buffer.
inline FuzzSeeds IdentityTextSeeds() {
    return fuzzseeds::FromTexts({
        {"valid", "0100020003000123456789A07D0001"},
        {"blanks", " 100 200 300  123456789B 7N   1"},
        {"signs", "-100+200-300-123456789A-1D+001"},
        {"repaired", "XXXX0200YYYY?123456789A??D????"},
        {"short", "0100"},
        {"zero-inside", std::string("0100\0"
                                    "0200",
                                    9)},
        {"full-digits", std::string(255, '9')},
        {"full-blanks", std::string(255, ' ')},
        {"empty", ""},
    });
}

// The contents of a batch file: the target reads it line by line and also decodes it whole.
inline FuzzSeeds BatchLineSeeds() {
    std::string strEscapes;
    for (int i = 0; i < 1700; ++i) {
        strEscapes += "%41";
    }
    return fuzzseeds::FromTexts({
        {"commands", "W\nJ%01\nP1;comment\r\nB 123\n;only a comment\n\n Z\nZ%31\n"},
        {"escapes", "%57%30\nW%2\nW%\nW%zz1\nW% 7\nW%20X\n%00\nW%"},
        {"zero-inside", std::string("W\0X\nJ\n", 6)},
        {"command-limits", std::string(253, 'P') + "\n" + std::string(254, 'P') + "\n"},
        {"long-line", std::string(4500, 'P') + "\nW\n"},
        {"long-escapes", "P" + strEscapes + "\n"},
        {"no-newline", std::string(3999, 'Q') + "%4"},
    });
}

// The 14 header characters; shorter inputs are padded with zero bytes.
inline FuzzSeeds FirmwareHeaderSeeds() {
    return fuzzseeds::FromTexts({
        {"valid", "21000100051234"},
        {"blank-oem", "210001  051234"},
        {"letters-at-10", "2100010005ABCD"},
        {"letter-early", "21x00100051234"},
        {"signs", "-999+999-9-999"},
        {"blanks", " 1 2 3 4 5 6 7"},
        {"short", "2100"},
        {"zeros", std::string(14, '\0')},
        {"nines", std::string(14, '9')},
    });
}

// The first byte chooses the token count (modulo 13) and the current directory (the quotient
// modulo 3: none, a short one, one close to the longest path); zero bytes separate the tokens.
inline std::vector<std::uint8_t> CommandLineSeed(int nCurrentDir,
                                                 const std::vector<std::string>& tokens) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(tokens.size() + 13 * nCurrentDir)};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) {
            bytes.push_back(0);
        }
        bytes.insert(bytes.end(), tokens[i].begin(), tokens[i].end());
    }
    return bytes;
}

inline FuzzSeeds CommandLineSeeds() {
    const std::string strLongName(PATH_MAX, 'n');
    return {
        {"absolute", CommandLineSeed(1, {"-f", "/fw/app.dl", "-c", "usb"})},
        {"all-options",
         CommandLineSeed(1, {"-F", "app.dl", "-C", "SERIAL", "-p", "3", "-b", "115200"})},
        {"folder-only", CommandLineSeed(0, {"-f", "dir/", "-c", "vcom", "-b", "57600"})},
        {"int-limits",
         CommandLineSeed(1, {"-p", "-2147483648", "-p", "99999999999", "-f", "a", "-c", "usb"})},
        {"help", CommandLineSeed(1, {"-f", "a.dl", "-h", "-c", "usb"})},
        {"values-as-options", CommandLineSeed(1, {"-f", "-c", "-c", "usb", "-p"})},
        {"long-name", CommandLineSeed(2, {"-f", strLongName, "-c", "usb"})},
        {"twelve-tokens", CommandLineSeed(1, std::vector<std::string>(12, "-f"))},
        {"no-tokens", CommandLineSeed(1, {})},
    };
}
