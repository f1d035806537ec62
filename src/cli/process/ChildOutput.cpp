// SPDX-License-Identifier: MIT
#include "cli/process/ChildOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/base/UniqueFd.h"

// Runs a command and gathers its stdout and stderr, mixed in one text, until the output ends or
// the time limit passes. One pipe carries both streams; the parent polls and reads it, then reaps
// the child and turns its status into an exit code.
extern char** environ;

ChildOutput RunCollectingOutput(const std::vector<std::string>& words, int nLimitMs) {
    ChildOutput result;
    int pipeFds[2];
    if (words.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.strOutput = std::strerror(errno);
        return result;
    }
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 survive the exec, while the pipe's own ends are closed by O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& strWord : words) {
        // The pointers borrow from words, which outlives the spawn call.
        argv.push_back(const_cast<char*>(strWord.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int nError = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go, or read would never see the end of the output.
    writeEnd.Reset(-1);
    if (nError != 0) {
        result.strOutput = std::strerror(nError);
        return result;
    }
    result.bStarted = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nLimitMs);
    for (;;) {
        // Worked out anew each round, so the limit covers the whole output: with 1000 ms and data
        // after 300, the next poll waits at most 700.
        const auto nLeftMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 deadline - std::chrono::steady_clock::now())
                                 .count();
        pollfd poller{readEnd.Get(), POLLIN, 0};
        const int nReady = nLeftMs > 0 ? ::poll(&poller, 1, static_cast<int>(nLeftMs)) : 0;
        if (nReady < 0 && errno == EINTR) {
            continue;
        }
        if (nReady <= 0) {
            result.bTimedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t nRead = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        // Zero means that no process holds the write end open any more.
        if (nRead <= 0) {
            break;
        }
        result.strOutput.append(buffer, static_cast<std::size_t>(nRead));
    }
    int nStatus = 0;
    while (::waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gets 128 plus its number, as in shells: SIGKILL, 9, gives 137.
    result.nExitCode = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    return result;
}
