// SPDX-License-Identifier: MIT
// Fuzz target for the Linux option layer. The input, split at zero bytes, gives the tokens after
// the program's name (at most 32); each is an exactly-sized heap block, so a read past its
// terminator is caught. After an extraction the kept tokens must be the original ones in their
// order; a refusal must leave argv and the options as they were; the options' texts must come
// from the tokens taken out; and a second extraction must find nothing more to take.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options/LinuxOptions.h"
#include "fuzz/FuzzInput.h"

namespace {

constexpr std::size_t kMaxTokens = 32;

bool SameOptions(const LinuxOptions& a, const LinuxOptions& b) {
    return a.bTerminal == b.bTerminal && a.bJson == b.bJson && a.nVerbosity == b.nVerbosity &&
           a.bQuiet == b.bQuiet && a.strLogFile == b.strLogFile && a.bList == b.bList &&
           a.bIdentify == b.bIdentify && a.devices == b.devices && a.bAll == b.bAll &&
           a.bPlan == b.bPlan && a.identityText == b.identityText &&
           a.nWaitSeconds == b.nWaitSeconds && a.eFastReconnect == b.eFastReconnect;
}

// Whether strValue is one of the removed tokens, or the value after "strOption=" in one.
bool ComesFromRemoved(const std::vector<std::string_view>& removed, std::string_view strOption,
                      std::string_view strValue) {
    return std::any_of(removed.begin(), removed.end(), [&](std::string_view token) {
        return token == strValue || (token.size() == strOption.size() + 1 + strValue.size() &&
                                     token.starts_with(strOption) &&
                                     token[strOption.size()] == '=' && token.ends_with(strValue));
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    std::vector<std::vector<char>> tokens;
    std::string_view rest(reinterpret_cast<const char*>(pData), nSize);
    while (!rest.empty() && tokens.size() < kMaxTokens) {
        const std::string_view token = rest.substr(0, rest.find('\0'));
        rest.remove_prefix(token.size() < rest.size() ? token.size() + 1 : rest.size());
        std::vector<char>& bytes = tokens.emplace_back(token.size() + 1, '\0');
        std::copy(token.begin(), token.end(), bytes.begin());
    }
    char szProgram[] = "pellorin";
    std::vector<char*> original{szProgram};
    for (std::vector<char>& token : tokens) {
        original.push_back(token.data());
    }
    original.push_back(nullptr);

    std::vector<char*> argv = original;
    int argc = static_cast<int>(argv.size()) - 1;
    LinuxOptions options;
    std::string strError;
    if (!ExtractLinuxOptions(argc, argv.data(), options, strError)) {
        Require(!strError.empty());
        Require(argv == original && argc == static_cast<int>(original.size()) - 1);
        Require(SameOptions(options, LinuxOptions{}));
        return 0;
    }
    Require(argc >= 1 && argc < static_cast<int>(original.size()) && argv[argc] == nullptr);

    // The kept tokens in their order; the others were taken out.
    std::vector<std::string_view> removed;
    std::size_t nKept = 0;
    for (std::size_t i = 0; i + 1 < original.size(); ++i) {
        if (nKept < static_cast<std::size_t>(argc) && argv[nKept] == original[i]) {
            ++nKept;
        } else {
            removed.emplace_back(original[i]);
        }
    }
    Require(nKept == static_cast<std::size_t>(argc) && argv[0] == szProgram);
    Require(options.nVerbosity >= 0 && options.devices.size() <= removed.size());
    for (const std::string& strDevice : options.devices) {
        Require(ComesFromRemoved(removed, "--device", strDevice));
    }
    Require(options.strLogFile.empty() ||
            ComesFromRemoved(removed, "--log-file", options.strLogFile));
    Require(!options.identityText ||
            ComesFromRemoved(removed, "--identity", *options.identityText));
    Require(!options.nWaitSeconds || *options.nWaitSeconds >= 0);

    const std::vector<char*> kept(argv.begin(), argv.begin() + argc + 1);
    LinuxOptions again;
    Require(ExtractLinuxOptions(argc, argv.data(), again, strError));
    Require(std::equal(kept.begin(), kept.end(), argv.begin()) &&
            argc == static_cast<int>(kept.size()) - 1);
    Require(SameOptions(again, LinuxOptions{}));
    return 0;
}
