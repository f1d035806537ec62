// SPDX-License-Identifier: MIT
// The programs under test as child processes: pellorin-sim serving a pseudo-terminal, and one
// pellorin run with its own environment, output captured.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace e2e {

inline const std::string kPellorin = std::string(PELLORIN_BINARY_DIR) + "/src/pellorin";
inline const std::string kSim = std::string(PELLORIN_BINARY_DIR) + "/sim/pellorin-sim";

inline std::string ReadText(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The current environment with some variables replaced or removed (empty value).
inline std::vector<std::string> Environment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> env;
    for (char** p = environ; *p != nullptr; ++p) {
        const std::string strEntry = *p;
        const std::string strName = strEntry.substr(0, strEntry.find('='));
        if (changes.count(strName) == 0) {
            env.push_back(strEntry);
        }
    }
    for (const auto& [strName, strValue] : changes) {
        if (!strValue.empty()) {
            env.push_back(strName + "=" + strValue);
        }
    }
    return env;
}

inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Starts a program with stdout and stderr going to files; returns its process id.
inline pid_t Spawn(const std::string& strProgram, std::vector<std::string> args,
                   std::vector<std::string> env, const std::string& strOut,
                   const std::string& strErr) {
    args.insert(args.begin(), strProgram);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, strOut.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, strErr.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    auto argv = Pointers(args);
    auto envp = Pointers(env);
    const int nError =
        posix_spawn(&pid, strProgram.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (nError != 0) {
        throw std::runtime_error("cannot start " + strProgram);
    }
    return pid;
}

inline int WaitExitCode(pid_t pid) {
    int nStatus = 0;
    while (::waitpid(pid, &nStatus, 0) < 0) {
    }
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

// The environment of a run that shares nothing with other runs: settings, cache and kept logs
// in strDir (ends in '/'), no display, English texts.
inline std::map<std::string, std::string> PrivateRunEnvironment(const std::string& strDir) {
    return {{"XDG_CONFIG_HOME", strDir + "config"},
            {"XDG_CACHE_HOME", strDir + "cache"},
            {"XDG_STATE_HOME", strDir + "state"},
            {"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""},
            {"QT_QPA_PLATFORM", ""},
            {"LANGUAGE", "en"}};
}

struct RunResult {
    int nExitCode = -1;
    std::string strOut;
    std::string strErr;
};

// Runs pellorin (or a copy of it elsewhere) to its end in strDir.
inline RunResult RunPellorin(const std::string& strDir, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env,
                             const std::string& strProgram = kPellorin) {
    const std::string strOut = strDir + "pellorin.out";
    const std::string strErr = strDir + "pellorin.err";
    const pid_t pid = Spawn(strProgram, args, Environment(env), strOut, strErr);
    RunResult result;
    result.nExitCode = WaitExitCode(pid);
    result.strOut = ReadText(strOut);
    result.strErr = ReadText(strErr);
    return result;
}

// Runs pellorin as the unprivileged user "nobody" when the test runs as root (root opens any
// device), else as the current user. The folder is opened up for reading first. A result with
// exit code 126 or 127 means that the user cannot run the program here.
inline RunResult RunPellorinUnprivileged(const std::string& strDir,
                                         const std::vector<std::string>& args,
                                         const std::map<std::string, std::string>& env) {
    if (::geteuid() != 0) {
        return RunPellorin(strDir, args, env);
    }
    namespace fs = std::filesystem;
    const auto others = fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(strDir, others, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(strDir)) {
        if (!entry.is_symlink()) {
            fs::permissions(entry.path(), entry.is_directory() ? others : fs::perms::others_read,
                            fs::perm_options::add);
        }
    }
    std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups", kPellorin};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = Spawn("/usr/bin/setpriv", all, Environment(env), strDir + "pellorin.out",
                            strDir + "pellorin.err");
    RunResult result;
    result.nExitCode = WaitExitCode(pid);
    result.strOut = ReadText(strDir + "pellorin.out");
    result.strErr = ReadText(strDir + "pellorin.err");
    return result;
}

// Runs pellorin to its end in strDir with its standard output on a terminal (a fresh
// pseudo-terminal), and returns what the terminal showed.
inline RunResult RunPellorinOnTerminal(const std::string& strDir,
                                       const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>& env) {
    const int nMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (nMaster < 0 || ::grantpt(nMaster) != 0 || ::unlockpt(nMaster) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const std::string strSlave = ::ptsname(nMaster);
    const std::string strErr = strDir + "pellorin.err";
    const pid_t pid = Spawn(kPellorin, args, Environment(env), strSlave, strErr);
    RunResult result;
    int nStatus = 0;
    for (bool bDone = false; !bDone;) {
        pollfd pfd{nMaster, POLLIN, 0};
        if (::poll(&pfd, 1, 50) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(nMaster, buffer, sizeof buffer);
            if (n > 0) {
                result.strOut.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
        }
        bDone = ::waitpid(pid, &nStatus, WNOHANG) == pid;
    }
    ::close(nMaster);
    result.nExitCode = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    result.strErr = ReadText(strErr);
    return result;
}

// pellorin-sim on a pseudo-terminal for the lifetime of the object.
class SimProcess {
public:
    SimProcess(const std::string& strDir, std::vector<std::string> args) : m_strDir(strDir) {
        m_strLog = strDir + "sim.err";
        const std::string strOut = strDir + "sim.out";
        m_pid = Spawn(kSim, std::move(args), Environment({}), strOut, m_strLog);
        // The reader's side of a real-time protocol: where the test may raise its priority (as
        // root), a loaded machine starves it less. Elsewhere this changes nothing.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(m_pid), -5);
        // The first line of its output is the terminal's path.
        for (int i = 0; i < 500 && m_strSlave.empty(); ++i) {
            const std::string strText = ReadText(strOut);
            const auto nEnd = strText.find('\n');
            if (nEnd != std::string::npos) {
                m_strSlave = strText.substr(0, nEnd);
            } else {
                ::usleep(10000);
            }
        }
        if (m_strSlave.empty()) {
            Stop();
            throw std::runtime_error("pellorin-sim gave no terminal path");
        }
    }
    ~SimProcess() { Stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& SlavePath() const { return m_strSlave; }
    // The command lines it logged, one per received command.
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadText(m_strLog));
        for (std::string strLine; std::getline(in, strLine);) {
            lines.push_back(strLine);
        }
        return lines;
    }
    void Stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            WaitExitCode(m_pid);
            m_pid = -1;
        }
    }

private:
    std::string m_strDir;
    std::string m_strLog;
    std::string m_strSlave;
    pid_t m_pid = -1;
};

}  // namespace e2e
