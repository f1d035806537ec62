// SPDX-License-Identifier: MIT
// The many-reader board on a real terminal (tmux): runs into 6 and 40 pellorin-sim readers at
// 80x24 and 120x30. While the run lasts, no line scrolls into the terminal's history, and every
// line of the screen fits; the summary at the end names every reader. With
// PELLORIN_BOARD_CAPTURES=DIR the screens are written there as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "cli/views/TerminalView.h"
#include "e2e/Processes.h"
#include "unit/engine/EngineTestSupport.h"

using namespace e2e;
using namespace enginetest;

namespace {

// A tmux server of the test's own, on a socket in its folder.
class Tmux {
public:
    explicit Tmux(std::string strSocket) : m_strSocket(std::move(strSocket)) {}
    ~Tmux() { Run("kill-server"); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    std::string Run(const std::string& strArgs) const {
        const std::string strCommand =
            "tmux -f /dev/null -S '" + m_strSocket + "' " + strArgs + " 2>/dev/null";
        std::string strOut;
        if (std::FILE* pPipe = ::popen(strCommand.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pPipe)) > 0;) {
                strOut.append(buffer, n);
            }
            ::pclose(pPipe);
        }
        return strOut;
    }
    int Number(const std::string& strFormat) const {
        return std::atoi(Run("display-message -p -t board '" + strFormat + "'").c_str());
    }

private:
    std::string m_strSocket;
};

struct BoardCase {
    const char* szName;
    int nColumns;
    int nRows;
    int nReaders;
};

class BoardOnTerminalTest : public ::testing::TestWithParam<BoardCase> {
protected:
    TempFolder dir;
    std::vector<std::unique_ptr<SimProcess>> sims;
};

void SaveCapture(const std::string& strName, const std::string& strText) {
    if (const char* szDir = std::getenv("PELLORIN_BOARD_CAPTURES")) {
        std::ofstream(std::string(szDir) + "/" + strName + ".txt") << strText;
    }
}

TEST_P(BoardOnTerminalTest, NothingScrollsIntoTheHistoryDuringTheRun) {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "tmux is missing (scripts/setup.sh installs it)";
    }
    const BoardCase& c = GetParam();
    // Readers on a hub, named by long paths that differ only near their end. Each takes a while
    // to confirm the stored file, a little longer than the one before, so that the board stays
    // up long enough to be seen with its readers in several states; the file itself is small.
    std::filesystem::create_directories(dir / "by-path");
    std::vector<std::string> ports;
    for (int n = 0; n < c.nReaders; ++n) {
        const std::string strDir = dir / ("sim" + std::to_string(n) + "/");
        std::filesystem::create_directories(strDir);
        ports.push_back("usb-0:1." + std::to_string(n / 4 + 1) + "." + std::to_string(n % 4 + 1) +
                        ":1.0");
        sims.push_back(std::make_unique<SimProcess>(
            strDir, std::vector<std::string>{
                        "--serial", std::to_string(1000000000 + n), "--store-delay",
                        std::to_string(800 + 40 * n), "--link",
                        dir / ("by-path/pci-0000:00:14.0-" + ports.back()), "--quiet"}));
    }
    WriteFile(dir / "logo.img", Pattern(2000, 4));
    std::string strScript = "#!/bin/sh\nenv -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
    for (const auto& [strName, strValue] : PrivateRunEnvironment(dir.Path())) {
        if (!strValue.empty()) {
            strScript += " " + strName + "='" + strValue + "'";
        }
    }
    strScript += " LANG=C.UTF-8 '" + kPellorin + "' -f '" + (dir / "logo.img") + "' -c vcom";
    for (const std::string& strPort : ports) {
        strScript += " --device '" + (dir / ("by-path/pci-0000:00:14.0-" + strPort)) + "'";
    }
    strScript += "\necho $? > '" + (dir / "exit") + "'\n";
    WriteFile(dir / "run.sh", strScript);

    const Tmux tmux(dir / "tmux.sock");
    tmux.Run("new-session -d -s board -x " + std::to_string(c.nColumns) + " -y " +
             std::to_string(c.nRows) + " 'sleep 600'");
    tmux.Run("set-option -g remain-on-exit on");
    tmux.Run("set-option -g history-limit 10000");
    ASSERT_EQ(tmux.Number("#{history_size}"), 0);
    tmux.Run("respawn-pane -k -t board 'sh " + (dir / "run.sh") + "'");

    // Sampled while the board is up and the summary has not begun: the history comes first,
    // so a screen without the summary proves that the history was read during the run.
    std::vector<std::string> screens;
    int nMostHistory = 0;
    for (int i = 0; i < 6000 && tmux.Number("#{pane_dead}") == 0; ++i) {
        const int nHistory = tmux.Number("#{history_size}");
        const std::string strScreen = tmux.Run("capture-pane -p -t board");
        if (strScreen.find("Step Total") != std::string::npos &&
            strScreen.find(" Code  Result") == std::string::npos) {
            screens.push_back(strScreen);
            nMostHistory = std::max(nMostHistory, nHistory);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(tmux.Number("#{pane_dead}"), 1) << "the run did not end";
    ASSERT_FALSE(screens.empty()) << "the board was never seen";
    EXPECT_EQ(nMostHistory, 0);
    for (const std::string& strScreen : screens) {
        std::istringstream lines(strScreen);
        for (std::string strLine; std::getline(lines, strLine);) {
            EXPECT_LT(DisplayWidth(strLine), c.nColumns) << strLine;
        }
    }

    // The whole history and screen: the summary has a row for every reader.
    const std::string strAll = tmux.Run("capture-pane -p -t board -S - -E -");
    const std::size_t nSummary = strAll.rfind(" Code  Result");
    ASSERT_NE(nSummary, std::string::npos) << strAll;
    const std::string strSummary = strAll.substr(nSummary);
    for (const std::string& strPort : ports) {
        EXPECT_NE(strSummary.find(strPort + " "), std::string::npos) << strPort << "\n"
                                                                     << strSummary;
    }
    EXPECT_NE(strSummary.find(" of " + std::to_string(c.nReaders) + " readers succeeded"),
              std::string::npos)
        << strSummary;
    EXPECT_FALSE(ReadText(dir / "exit").empty());

    // The screen to show: the one with most readers both done and still busy.
    auto Mix = [](const std::string& strScreen) {
        int nDone = 0;
        int nBusy = 0;
        const std::regex counts("Installing/rebooting ([0-9]+)  Done ([0-9]+)");
        std::smatch match;
        if (std::regex_search(strScreen, match, counts)) {
            nBusy = std::stoi(match[1]);
            nDone = std::stoi(match[2]);
        } else {
            std::istringstream lines(strScreen);
            for (std::string strLine; std::getline(lines, strLine);) {
                nDone += strLine.find(" done ") != std::string::npos ? 1 : 0;
                nBusy += strLine.find(" storing ") != std::string::npos ? 1 : 0;
            }
        }
        return std::min(nDone, nBusy);
    };
    std::string strDuring = screens[screens.size() / 2];
    for (const std::string& strScreen : screens) {
        if (Mix(strScreen) > Mix(strDuring)) {
            strDuring = strScreen;
        }
    }
    SaveCapture(std::string(c.szName) + "-during", strDuring);
    const std::string strEnd = tmux.Run("capture-pane -p -t board");
    SaveCapture(std::string(c.szName) + "-end", strEnd.substr(0, strEnd.find("\nPane is dead")));
}

INSTANTIATE_TEST_SUITE_P(Terminals, BoardOnTerminalTest,
                         ::testing::Values(BoardCase{"board-80x24-6", 80, 24, 6},
                                           BoardCase{"board-80x24-40", 80, 24, 40},
                                           BoardCase{"board-120x30-40", 120, 30, 40}),
                         [](const ::testing::TestParamInfo<BoardCase>& info) {
                             std::string strName = info.param.szName;
                             std::replace(strName.begin(), strName.end(), '-', '_');
                             return strName;
                         });

}  // namespace
