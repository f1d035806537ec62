// SPDX-License-Identifier: MIT
// Fuzz target for the command-line parser. The first byte chooses the token count (modulo 13)
// and the current directory (the quotient modulo 3: none, a short one, one close to the
// longest path); the rest, split at zero bytes, gives the tokens (missing ones are empty).
// Each token is an exactly-sized heap block, so a read past its terminator is caught.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/CommandLine.h"
#include "core/base/ConnectMode.h"

namespace {

constexpr std::size_t kMaxTokens = 12;

void Require(bool bCondition) {
    if (!bCondition) {
        std::abort();
    }
}

std::string CurrentDir(int nChoice) {
    switch (nChoice) {
        case 1:
            return "/home/user/firmware";
        case 2:
            return "/" + std::string(PATH_MAX - 8, 'd');
        default:
            return {};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0) {
        return 0;
    }
    const std::size_t nTokens = pData[0] % (kMaxTokens + 1);
    const std::string strCurrentDir = CurrentDir(pData[0] / (kMaxTokens + 1) % 3);

    std::vector<std::vector<char>> tokens;
    std::string_view rest(reinterpret_cast<const char*>(pData + 1), nSize - 1);
    for (std::size_t i = 0; i < nTokens; ++i) {
        const std::string_view token = rest.substr(0, rest.find('\0'));
        rest.remove_prefix(token.size() < rest.size() ? token.size() + 1 : rest.size());
        std::vector<char>& bytes = tokens.emplace_back(token.size() + 1, '\0');
        std::copy(token.begin(), token.end(), bytes.begin());
    }
    std::vector<const char*> argv{"pellorin"};
    for (const std::vector<char>& token : tokens) {
        argv.push_back(token.data());
    }

    CommandLineArgs args;
    if (ParseCommandLine(static_cast<int>(argv.size()), argv.data(), args, strCurrentDir)) {
        const std::string& strPath = args.m_strFilePath;
        const std::string& strName = args.m_strFileName;
        Require(!strName.empty() && strName.size() <= strPath.size() && strPath.size() < PATH_MAX);
        Require(strPath.compare(strPath.size() - strName.size(), strName.size(), strName) == 0);
        Require(args.m_nConnectMode >= CONNECT_USB && args.m_nConnectMode <= CONNECT_VCOM);
        Require(args.m_nBitsPerSecondIndex == 0 || args.m_nBitsPerSecondIndex == 6 ||
                args.m_nBitsPerSecondIndex == 7);
    }
    return 0;
}
