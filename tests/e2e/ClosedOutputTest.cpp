// SPDX-License-Identifier: MIT
// A command-line run started with standard output or error closed, as some service managers
// and cron set-ups start programs: the reader must get only the download's own commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "e2e/Processes.h"
#include "unit/engine/EngineTestSupport.h"

using namespace e2e;
using namespace enginetest;

namespace {

// Starts pellorin with the given standard descriptors closed and the others on /dev/null.
pid_t StartWithClosed(const std::vector<int>& closed, std::vector<std::string> args,
                      std::vector<std::string> env) {
    args.insert(args.begin(), kPellorin);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (std::find(closed.begin(), closed.end(), fd) != closed.end()) {
            posix_spawn_file_actions_addclose(&actions, fd);
        } else {
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
        }
    }
    pid_t pid = -1;
    auto argv = Pointers(args);
    auto envp = Pointers(env);
    const int nError =
        posix_spawn(&pid, kPellorin.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return nError == 0 ? pid : -1;
}

std::string Link(const std::string& strPath) {
    std::error_code error;
    return std::filesystem::read_symlink(strPath, error).string();
}

TEST(ClosedOutput, ReaderGetsOnlyTheDownloadsCommands) {
    struct Case {
        const char* szName;
        std::vector<int> closed;
    };
    const Case cases[] = {
        {"standard output closed", {STDOUT_FILENO}},
        {"standard error closed", {STDERR_FILENO}},
        {"all three closed", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        TempFolder dir;
        std::filesystem::create_directories(dir / "received");
        SimProcess sim(dir.Path(), {"--record", dir / "received"});
        WriteFile(dir / "config/Vantrel/pellorin.conf", "[Ports]\nCOM3=" + sim.SlavePath() + "\n");
        const auto data = Pattern(1000, 4);
        WriteFile(dir / "logo.img", data);

        const pid_t pid =
            StartWithClosed(c.closed, {"-f", dir / "logo.img", "-c", "vcom", "-p", "3"},
                            Environment({{"XDG_CONFIG_HOME", dir / "config"},
                                         {"XDG_CACHE_HOME", dir / "cache"},
                                         {"DISPLAY", ""},
                                         {"WAYLAND_DISPLAY", ""},
                                         {"LANGUAGE", "en"}}));
        ASSERT_GT(pid, 0);
        // Mid-run (the handshake alone lasts over a second): the closed descriptors are on
        // /dev/null, the reader's terminal is elsewhere, and the timer slack is 1 µs. The reader
        // has heard the first command by then, however slowly the process started.
        for (int i = 0; i < 1000 && sim.Log().empty(); ++i) {
            ::usleep(10 * 1000);
        }
        const std::string strProc = "/proc/" + std::to_string(pid);
        for (const int fd : c.closed) {
            EXPECT_EQ(Link(strProc + "/fd/" + std::to_string(fd)), "/dev/null") << fd;
        }
        EXPECT_EQ(ReadText(strProc + "/timerslack_ns"), "1000\n");
        const int nExit = WaitExitCode(pid);
        sim.Stop();

        EXPECT_EQ(nExit, 0);
        EXPECT_EQ(ReadAll(dir / "received/logo.img"), data);
        // The handshake (probe, three 'P', 'I'), the job's 'I', then '1', five blocks and '5'.
        const std::vector<std::string> log = sim.Log();
        ASSERT_EQ(log.size(), 5u + 1u + 1u + 5u + 1u) << ::testing::PrintToString(log);
        EXPECT_EQ(log.back().rfind("5 end ", 0), 0u) << log.back();
    }
}

}  // namespace
