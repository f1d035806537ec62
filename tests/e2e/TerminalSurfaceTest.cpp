// SPDX-License-Identifier: MIT
// The terminal run as a Linux tool: detail lines after a failure, the reason for a refused
// command line, SIGINT mid-transfer, a closed pipe on stdout, and progress that fits the width.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "cli/views/TerminalView.h"
#include "core/base/ShownText.h"
#include "core/base/StatusCodes.h"
#include "e2e/Processes.h"
#include "unit/engine/EngineTestSupport.h"

using namespace e2e;
using namespace enginetest;

namespace {

class TerminalSurfaceTest : public ::testing::Test {
protected:
    void MapPort(const std::string& strDevice) {
        WriteFile(dir / "config/Vantrel/pellorin.conf", "[Ports]\nCOM3=" + strDevice + "\n");
    }
    std::map<std::string, std::string> Env() const {
        return {{"XDG_CONFIG_HOME", dir / "config"},
                {"XDG_CACHE_HOME", dir / "cache"},
                {"XDG_STATE_HOME", dir / "state"},
                {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""},
                {"QT_QPA_PLATFORM", ""},
                {"COLUMNS", ""},
                {"LANGUAGE", "en"}};
    }
    std::vector<std::string> Args(const std::string& strFile, const std::string& strMode = "vcom") {
        return {"-f", strFile, "-c", strMode, "-p", "3", "-b", "115200"};
    }
    std::unique_ptr<SimProcess> StartSim() {
        std::filesystem::create_directories(dir / "received");
        auto sim = std::make_unique<SimProcess>(
            dir.Path(), std::vector<std::string>{"--record", dir / "received"});
        MapPort(sim->SlavePath());
        return sim;
    }
    // Starts a run and waits until its output holds strText, the moment the test acts at. On a
    // loaded machine the simulated reader can be starved past one of the protocol's real-time
    // limits, and the run then fails on its own before that moment: such a try proves nothing
    // about what the test checks, so it is made again with a fresh simulator, a few times. A run
    // that reaches the moment is returned running; -1 when none did.
    pid_t SpawnReaching(std::unique_ptr<SimProcess>& sim, const std::function<void()>& fnRestart,
                        const std::vector<std::string>& args, const std::string& strText) {
        const std::string strOut = dir / "pellorin.out";
        for (int nTry = 0; nTry < 5; ++nTry) {
            if (nTry > 0) {
                sim.reset();
                fnRestart();
            }
            const pid_t pid =
                Spawn(kPellorin, args, Environment(Env()), strOut, dir / "pellorin.err");
            if (WaitForText(strOut, strText, pid)) {
                return pid;
            }
            ::kill(pid, SIGKILL);
            WaitExitCode(pid);
        }
        return -1;
    }
    // A whole run, made again (a few times) while it fails only because the starved simulated
    // reader missed a real-time limit of the exchange (no reply, no data, a write that did not
    // drain); any other outcome, a busy port among them, is returned as it is.
    RunResult RunPellorinReachingReader(const std::vector<std::string>& args) {
        RunResult run;
        for (int nTry = 0; nTry < 5; ++nTry) {
            run = RunPellorin(dir.Path(), args, Env());
            if (run.nExitCode != RS_COMM_FAILED && run.nExitCode != RS_NOT_CONNECTED &&
                run.nExitCode != RS_SEND_FAILED && run.nExitCode != RS_NO_DATA &&
                run.nExitCode != RS_TIMEOUT) {
                break;
            }
        }
        return run;
    }
    // Waits until the file holds the text; false after about ten seconds, or as soon as the
    // process pid (when given) has ended without writing it.
    static bool WaitForText(const std::string& strPath, const std::string& strText,
                            pid_t pid = -1) {
        for (int i = 0; i < 1000; ++i) {
            if (ReadText(strPath).find(strText) != std::string::npos) {
                return true;
            }
            if (pid > 0 && HasEnded(pid)) {
                return ReadText(strPath).find(strText) != std::string::npos;
            }
            ::usleep(10000);
        }
        return false;
    }

    // Whether the child has ended; it stays unreaped for WaitExitCode.
    static bool HasEnded(pid_t pid) {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    }

    // Waits until the process has taken the signal, so that none of it is pending any more;
    // false after about ten seconds.
    static bool WaitUntilHandled(pid_t pid, int nSignal) {
        // Signal n is bit n - 1 of the kernel's masks: SIGINT is 2, so its bit is 1 << 1 = 0x2.
        const unsigned long long nBit = 1ull << (nSignal - 1);
        for (int i = 0; i < 10000; ++i) {
            // If the process has already gone, the file reads as empty, no line matches and the
            // signal counts as handled.
            std::istringstream status(ReadText("/proc/" + std::to_string(pid) + "/status"));
            bool bPending = false;
            for (std::string strLine; std::getline(status, strLine);) {
                // SigPnd holds signals pending for the thread, ShdPnd those pending for the whole
                // process, which is where kill() puts them. Both labels are seven characters long,
                // so the hexadecimal mask starts after position 7; stoull skips the tab before it.
                if (strLine.rfind("SigPnd:", 0) == 0 || strLine.rfind("ShdPnd:", 0) == 0) {
                    bPending = bPending || (std::stoull(strLine.substr(7), nullptr, 16) & nBit);
                }
            }
            if (!bPending) {
                return true;
            }
            ::usleep(1000);
        }
        return false;
    }

    // Whether the serial port is held exclusively (TIOCEXCL), so that other users cannot open
    // it: they get EBUSY; root passes the flag, so it is asked for then.
    static bool PortIsExclusive(const std::string& strPath) {
        const int fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            return errno == EBUSY;
        }
        int nExclusive = 0;
        ::ioctl(fd, TIOCGEXCL, &nExclusive);
        ::close(fd);
        return nExclusive != 0;
    }

    // Every line of a JSON Lines text is one object: no bare line feed came in between.
    static void ExpectJsonLinesOnly(const std::string& strText) {
        std::istringstream lines(strText);
        for (std::string strLine; std::getline(lines, strLine);) {
            EXPECT_TRUE(strLine.size() > 1 && strLine.front() == '{' && strLine.back() == '}')
                << "line \"" << strLine << "\" in\n"
                << strText;
        }
        EXPECT_TRUE(strText.empty() || strText.back() == '\n') << strText;
    }

    TempFolder dir;
};

TEST_F(TerminalSurfaceTest, FailuresAddTheDeviceOrFileAndTheSystemsReason) {
    auto sim = StartSim();
    WriteFile(dir / "logo.img", Pattern(100));
    std::filesystem::create_directories(dir / "folder.img");

    // The port is mapped to a working simulator, so the data file is the only thing that can fail
    // here. The search text spans both lines, which also proves that the detail line follows the
    // message directly.
    const RunResult missingFile = RunPellorin(dir.Path(), Args(dir / "nope.img"), Env());
    EXPECT_EQ(missingFile.nExitCode, 19);
    EXPECT_NE(missingFile.strErr.find("Unable to open the data file.\npellorin: " +
                                      (dir / "nope.img") + ": No such file or directory\n"),
              std::string::npos)
        << missingFile.strErr;

    const RunResult folder = RunPellorin(dir.Path(), Args(dir / "folder.img"), Env());
    EXPECT_NE(folder.nExitCode, 0);
    EXPECT_NE(folder.strErr.find(dir / "folder.img" + ": Is a directory"), std::string::npos)
        << folder.strErr;

    // Busy: another program holds the port's lock.
    const int fd = ::open(sim->SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open descriptor, so it must stay open until the run below has
    // ended; closing it frees the port. LOCK_NB makes the test fail instead of hang if the lock is
    // already taken.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const RunResult busy = RunPellorin(dir.Path(), Args(dir / "logo.img"), Env());
    ::close(fd);
    EXPECT_EQ(busy.nExitCode, 3);
    EXPECT_NE(busy.strErr.find("Unable to open the serial port.\npellorin: " + sim->SlavePath() +
                               ": Device or resource busy\n"),
              std::string::npos)
        << busy.strErr;

    // The simulator is still running, but the port now leads to a path that does not exist. The
    // exit code is the same as for the busy port, so only the system's reason tells the two apart.
    MapPort(dir / "no-such-device");
    const RunResult missingPort = RunPellorin(dir.Path(), Args(dir / "logo.img"), Env());
    EXPECT_EQ(missingPort.nExitCode, 3);
    EXPECT_NE(missingPort.strErr.find(dir / "no-such-device" + ": No such file or directory"),
              std::string::npos)
        << missingPort.strErr;

    // No -p: port 0 names no device; the line says what -p is for.
    const RunResult noPort =
        RunPellorin(dir.Path(), {"-f", dir / "logo.img", "-c", "vcom", "-v"}, Env());
    // The device number is the port number less one: port 0 gives ttyACM-1, as port 1 gives
    // ttyACM0 in the hint.
    EXPECT_EQ(noPort.nExitCode, 3);
    EXPECT_NE(noPort.strErr.find("pellorin: /dev/ttyACM-1: No such file or directory (-p gives "
                                 "the port: -p 1 is /dev/ttyACM0)"),
              std::string::npos)
        << noPort.strErr;
}

// Root ignores file modes, so the run must give up root to be refused. As root, the helper adds
// read permission for others to everything in the folder, turning mode 0 into 0004; opening the
// device for writing is then still denied.
TEST_F(TerminalSurfaceTest, NoPermissionNamesTheDeviceBeforeTheHint) {
    WriteFile(dir / "locked", "");
    WriteFile(dir / "logo.img", Pattern(10));
    MapPort(dir / "locked");
    ::chmod((dir / "locked").c_str(), 0);
    // The folder is opened up for reading; the device stays closed for writing.
    const RunResult run = RunPellorinUnprivileged(dir.Path(), Args(dir / "logo.img"), Env());
    // These codes say nothing about the device, so the test is skipped before the checks below
    // could report a false failure.
    if (run.nExitCode == 126 || run.nExitCode == 127) {
        GTEST_SKIP() << "the unprivileged user cannot run the program here: " << run.strErr;
    }
    EXPECT_EQ(run.nExitCode, 3);
    EXPECT_NE(run.strErr.find("Unable to open the serial port.\npellorin: " + (dir / "locked") +
                              ": Permission denied\nPermission denied: join the dialout group"),
              std::string::npos)
        << run.strErr;
}

TEST_F(TerminalSurfaceTest, ARefusedCommandLineSaysWhatWasWrongBeforeTheUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string strReason;
    };
    const std::vector<Case> cases = {
        {{"-f", "x.img", "-c", "modem"}, "-c: \"modem\" is not one of usb, serial, vcom"},
        {{"-f", "x.img", "-p", "3", "-b", "57600"}, "-c is missing: one of usb, serial, vcom"},
        {{"-c", "usb", "-p", "3", "-f"}, "-f: the file name is missing"},
        {{"-f", "x.img", "-c", "usb", "-h"},
         "-h stands alone; it cannot be combined with a "
         "download"},
        {{"-f", "x.img", "-c"},
         "the download options take 4 to 8 arguments (-f file_name -c "
         "conn_type [-p port_num] [-b bps]), not 3"},
        {{"--wait=x", "-f", "x.img", "-c", "usb"}, "--wait: \"x\" is not a number of seconds"},
        {{"--plna", "-f", "x.img", "-c", "usb"}, "--plna: unknown option; did you mean --plan?"},
        {{"--station", "--record", "r.jsonl", "-f", "x.zip", "-c", "usb"},
         "--record goes with a download into one reader"},
        {{"--list", "--record", "r.jsonl"}, "--record goes with a download into one reader"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunPellorin(dir.Path(), c.args, Env());
        EXPECT_EQ(run.nExitCode, 64);
        EXPECT_EQ(run.strErr.rfind("pellorin: " + c.strReason + "\n\nUsage: pellorin -f ", 0), 0u)
            << run.strErr;
        EXPECT_EQ(run.strErr.find("must not contain spaces"), std::string::npos);
        EXPECT_EQ(run.strOut, "");
    }
}

// A mistyped long option must never turn into a download; our options in other letter cases
// are taken.
TEST_F(TerminalSurfaceTest, AMistypedOptionSendsNothingAndOurOptionsTakeAnyCase) {
    auto sim = StartSim();
    WriteFile(dir / "logo.img", Pattern(500));
    for (const std::string strTypo : {"--plna", "--dry-run", "--jsn", "-vq"}) {
        std::vector<std::string> args = Args(dir / "logo.img");
        args.insert(args.begin(), strTypo);
        const RunResult run = RunPellorin(dir.Path(), args, Env());
        EXPECT_EQ(run.nExitCode, 64) << strTypo;
        EXPECT_EQ(run.strErr.rfind("pellorin: " + strTypo + ": ", 0), 0u) << run.strErr;
    }
    std::vector<std::string> args = Args(dir / "logo.img");
    args.insert(args.begin(), "--PLAN");
    const RunResult plan = RunPellorinReachingReader(args);
    EXPECT_EQ(plan.nExitCode, 0) << plan.strErr;
    EXPECT_NE(plan.strOut.find("logo.img"), std::string::npos) << plan.strOut;
    EXPECT_FALSE(std::filesystem::exists(dir / "received/logo.img"));
}

TEST_F(TerminalSurfaceTest, SigintMidTransferCancelsFreesThePortAndRemovesThePackage) {
    auto sim = StartSim();
    {
        // RS-232 pauses after each block, so 60 000 bytes take several seconds.
        ZipBuilder zip(dir / "pack.zip");
        zip.Add("big.img", Pattern(60000, 4));
        zip.Write();
    }
    // Files beside the run folders are not the run's: its cancel leaves them alone.
    const std::string strRunFolders = dir / "cache/pellorin/plr";
    WriteFile(strRunFolders + "/keep.img", "other");
    WriteFile(strRunFolders + "/vt2/keep.img", "other");
    const std::string strOut = dir / "pellorin.out";
    const pid_t pid = SpawnReaching(
        sim, [&] { sim = StartSim(); }, Args(dir / "pack.zip", "serial"), "current  10 %");
    ASSERT_GT(pid, 0) << ReadText(strOut);
    ::kill(pid, SIGINT);
    EXPECT_EQ(WaitExitCode(pid), 11);
    const std::string strErr = ReadText(dir / "pellorin.err");
    EXPECT_NE(strErr.find("Communication with the reader was cancelled."), std::string::npos)
        << strErr;
    EXPECT_NE(ReadText(strOut).find("The .zip file was not downloaded."), std::string::npos);
    // The run's own folder went with it; nothing else below plr/ was touched.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(strRunFolders)) {
        left.push_back(entry.path().string().substr(strRunFolders.size()));
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"/keep.img", "/vt2", "/vt2/keep.img"}));

    // The port is free again: the next run gets it and downloads.
    WriteFile(dir / "logo.img", Pattern(500));
    const RunResult next = RunPellorinReachingReader(Args(dir / "logo.img"));
    EXPECT_EQ(next.nExitCode, 0) << next.strErr;
}

// A dropped SSH session (SIGHUP) and SIGQUIT cancel as SIGINT does: the run ends with its done
// object and code 11, frees the port and leaves no package behind.
TEST_F(TerminalSurfaceTest, HangupAndQuitCancelLikeAnInterrupt) {
    auto sim = StartSim();
    {
        ZipBuilder zip(dir / "pack.zip");
        zip.Add("big.img", Pattern(60000, 4));
        zip.Write();
    }
    for (const int nSignal : {SIGHUP, SIGQUIT}) {
        const std::string strOut = dir / "pellorin.out";
        std::vector<std::string> args = Args(dir / "pack.zip", "serial");
        args.push_back("--json");
        const pid_t pid = SpawnReaching(
            sim, [&] { sim = StartSim(); }, args, "\"phase\":\"sending\"");
        ASSERT_GT(pid, 0) << ReadText(strOut);
        ::kill(pid, nSignal);
        EXPECT_EQ(WaitExitCode(pid), 11) << nSignal << ReadText(dir / "pellorin.err");
        const std::string strJson = ReadText(strOut);
        ExpectJsonLinesOnly(strJson);
        // The last line: objects may hold objects of their own.
        const std::size_t nLastLine = strJson.rfind('\n', strJson.size() - 2);
        const std::string strLast =
            strJson.substr(nLastLine == std::string::npos ? 0 : nLastLine + 1);
        EXPECT_NE(strLast.find("\"event\":\"done\""), std::string::npos) << strJson;
        EXPECT_NE(strLast.find("\"code\":11"), std::string::npos) << strLast;
        EXPECT_FALSE(PortIsExclusive(sim->SlavePath())) << nSignal;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(dir / "cache/pellorin")) {
            EXPECT_NE(entry.path().filename(), "big.img") << entry.path();
        }
    }
}

// During the install wait a cancel is noticed at the next tick, a second apart: a second
// SIGINT before then ends the process at once. It lifts the port's exclusive flag (which
// would keep the next user's run out) and adds nothing to the JSON Lines.
TEST_F(TerminalSurfaceTest, ASecondSigintEndsAtOnce) {
    std::unique_ptr<SimProcess> sim;
    const auto fnStartSim = [&] {
        sim = std::make_unique<SimProcess>(dir.Path(),
                                           std::vector<std::string>{"--install-delay", "never"});
        MapPort(sim->SlavePath());
    };
    fnStartSim();
    WriteFile(dir / "app.dl", Firmware(".dl", "24000000050016"));
    const std::string strOut = dir / "pellorin.out";
    std::vector<std::string> args = Args(dir / "app.dl");
    args.push_back("--json");
    const pid_t pid =
        SpawnReaching(sim, fnStartSim, args, "Waiting for the firmware file to be installed...");
    ASSERT_GT(pid, 0) << ReadText(strOut);
    ASSERT_TRUE(PortIsExclusive(sim->SlavePath()));
    ::kill(pid, SIGINT);
    // A second signal sent while the first is still pending would merge with it.
    ASSERT_TRUE(WaitUntilHandled(pid, SIGINT));
    ::kill(pid, SIGINT);
    EXPECT_EQ(WaitExitCode(pid), 128 + SIGINT) << ReadText(dir / "pellorin.err");
    ExpectJsonLinesOnly(ReadText(strOut));
    EXPECT_FALSE(PortIsExclusive(sim->SlavePath()));
}

// A signal while the run waits for its reader (--wait) ends the wait at once, as a cancelled
// run: nothing is opened, the plan shows nothing, and JSON still ends with done.
TEST_F(TerminalSurfaceTest, ASignalDuringTheWaitForTheReaderCancelsTheRun) {
    MapPort(dir / "no-reader-yet");
    WriteFile(dir / "logo.img", Pattern(500));
    struct Case {
        std::string strOption;
        std::string strOut;
    };
    const std::vector<Case> cases = {
        {"--terminal", "The file was not downloaded.\n"},
        {"--plan", ""},
        {"--json", "json"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = Args(dir / "logo.img");
        args.insert(args.end(), {"--wait=300", c.strOption});
        const std::string strErr = dir / "pellorin.err";
        const pid_t pid = Spawn(kPellorin, args, Environment(Env()), dir / "pellorin.out", strErr);
        ASSERT_TRUE(WaitForText(strErr, "Waiting up to 300 s for the reader\n"))
            << ReadText(strErr);
        ::kill(pid, SIGINT);
        EXPECT_EQ(WaitExitCode(pid), 11) << c.strOption;
        EXPECT_NE(ReadText(strErr).find("Communication with the reader was cancelled.\n"),
                  std::string::npos)
            << ReadText(strErr);
        const std::string strOut = ReadText(dir / "pellorin.out");
        if (c.strOut == "json") {
            ExpectJsonLinesOnly(strOut);
            EXPECT_EQ(strOut.rfind("{\"bits_per_second\"", 0), 0u) << strOut;
            EXPECT_NE(strOut.find("\"code\":11"), std::string::npos) << strOut;
        } else {
            EXPECT_EQ(strOut, c.strOut) << c.strOption;
        }
    }
}

TEST_F(TerminalSurfaceTest, AClosedPipeOnStdoutDoesNotStopTheTransfer) {
    auto sim = StartSim();
    const auto data = Pattern(24000, 6);
    WriteFile(dir / "logo.img", data);
    // The serial mode's pauses keep the run going long after head has left.
    std::string strCommand = "'" + kPellorin + "'";
    // Single quotes keep the shell from interpreting the arguments. This holds as long as no path
    // contains a single quote itself.
    for (const std::string& strArg : Args(dir / "logo.img", "serial")) {
        strCommand += " '" + strArg + "'";
    }
    // $? would give the status of head, the last program in the pipe; PIPESTATUS[0] is that of
    // pellorin and needs bash. Death by SIGPIPE would show there as 128 + 13 = 141.
    strCommand += " | head -n 3 >/dev/null; echo ${PIPESTATUS[0]} >'" + (dir / "status") + "'";
    const pid_t pid = Spawn("/bin/bash", {"-c", strCommand}, Environment(Env()), dir / "bash.out",
                            dir / "bash.err");
    // The shell's own exit code comes from echo, so it proves only that the script ran. The status
    // file carries pellorin's result.
    EXPECT_EQ(WaitExitCode(pid), 0);
    EXPECT_EQ(ReadText(dir / "status"), "0\n") << ReadText(dir / "bash.err");
    EXPECT_EQ(ReadAll(dir / "received/logo.img"), data);
}

TEST_F(TerminalSurfaceTest, BarsOnANarrowTerminalNeverWrap) {
    auto sim = StartSim();
    WriteFile(dir / "a-rather-long-file-name-for-a-narrow-terminal.img", Pattern(24000));
    auto env = Env();
    env["COLUMNS"] = "60";
    const RunResult run = RunPellorinOnTerminal(
        dir.Path(), Args(dir / "a-rather-long-file-name-for-a-narrow-terminal.img"), env);
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    std::string strText = run.strOut;
    std::size_t nBars = 0;
    // The erase sequence is three bytes (escape, bracket, K) that take no room on the screen, so
    // it is removed before widths are measured.
    for (std::size_t nAt; (nAt = strText.find("\x1b[K")) != std::string::npos;) {
        strText.erase(nAt, 3);
    }
    std::istringstream lines(strText);
    for (std::string strLine; std::getline(lines, strLine, '\n');) {
        // A bar is redrawn in place after a carriage return, so one line can hold many states.
        // Each is measured separately; together they would look far too wide.
        std::istringstream parts(strLine);
        for (std::string strPart; std::getline(parts, strPart, '\r');) {
            if (strPart.find("overall") != std::string::npos) {
                // The limit is strict: a bar may fill at most 59 of the 60 columns, as filling the
                // last one can already make a terminal wrap.
                EXPECT_LT(DisplayWidth(strPart), 60) << strPart;
                ++nBars;
            }
        }
    }
    // Without this count the test would pass if no bar had been printed at all.
    EXPECT_GT(nBars, 0u) << run.strOut;
}

// The user's own terminal named as the port (here through /dev/stdout, which the run's
// terminal is): refused with the serial open code and a reason, and not a byte goes into it.
TEST_F(TerminalSurfaceTest, TheRunsOwnTerminalIsNeverThePort) {
    WriteFile(dir / "logo.img", Pattern(100));
    const RunResult run = RunPellorinOnTerminal(
        dir.Path(), {"--device", "/dev/stdout", "-f", dir / "logo.img", "-c", "serial"}, Env());
    EXPECT_EQ(run.nExitCode, 3);
    EXPECT_NE(run.strErr.find("pellorin: --device /dev/stdout: this is the terminal pellorin "
                              "runs in"),
              std::string::npos)
        << run.strErr;
    EXPECT_EQ(run.strOut, "");
}

TEST_F(TerminalSurfaceTest, WithADisplayTheFailureStillReachesStderrAndTerminalForcesTheTerminal) {
    auto sim = StartSim();
    auto env = Env();
    // Qt's offscreen platform lets the windowed run start on a machine without a display.
    env["QT_QPA_PLATFORM"] = "offscreen";
    const RunResult wizard = RunPellorin(dir.Path(), Args(dir / "nope.img"), env);
    EXPECT_EQ(wizard.nExitCode, 19);
    EXPECT_EQ(wizard.strErr.find("Downloading"), std::string::npos);
    EXPECT_NE(wizard.strErr.find("The file was not downloaded.\nUnable to open the data file.\n"),
              std::string::npos)
        << wizard.strErr;
    // This search overlaps the previous one in the "Unable to open" line, so the two together fix
    // the order of result, message and detail.
    EXPECT_NE(wizard.strErr.find("Unable to open the data file.\npellorin: " + (dir / "nope.img") +
                                 ": No such file or directory\n"),
              std::string::npos)
        << wizard.strErr;

    WriteFile(dir / "logo.img", Pattern(500));
    auto args = Args(dir / "logo.img");
    // The environment still offers a display, so the terminal output below can only come from this
    // option.
    args.insert(args.begin(), "--terminal");
    const RunResult terminal = RunPellorin(dir.Path(), args, env);
    EXPECT_EQ(terminal.nExitCode, 0) << terminal.strErr;
    EXPECT_NE(terminal.strOut.find("Downloading logo.img..."), std::string::npos);
}

TEST_F(TerminalSurfaceTest, VerbosityLogFileAndQuiet) {
    auto sim = StartSim();
    WriteFile(dir / "logo.img", Pattern(500));
    auto With = [this](std::vector<std::string> extra) {
        std::vector<std::string> args = Args(dir / "logo.img");
        args.insert(args.end(), extra.begin(), extra.end());
        return RunPellorin(dir.Path(), args, Env());
    };
    // -v: commands and replies with time stamps, no bytes; -vv adds the bytes.
    const RunResult verbose = With({"-v"});
    EXPECT_EQ(verbose.nExitCode, 0) << verbose.strErr;
    EXPECT_NE(verbose.strErr.find("] command 'I' packet, 0 payload bytes (identify)\n"),
              std::string::npos)
        << verbose.strErr;
    EXPECT_NE(verbose.strErr.find("] reply 'i' \""), std::string::npos);
    EXPECT_EQ(verbose.strErr.find("] write "), std::string::npos);
    // Time stamps count from the start of the run: the first is in its first seconds, however
    // slowly a loaded machine started the process.
    std::smatch stamp;
    ASSERT_TRUE(std::regex_search(verbose.strErr, stamp, std::regex(R"(^\[([ \d]{6})\.\d{3}\] )")))
        << verbose.strErr;
    EXPECT_LT(std::stoi(stamp[1]), 30) << verbose.strErr;
    const RunResult bytes = With({"-vv"});
    EXPECT_NE(bytes.strErr.find("] write "), std::string::npos) << bytes.strErr;

    // --log-file: the full log whatever the verbosity; the terminal stays as without it.
    const RunResult logged = With({"--log-file", dir / "run.log"});
    EXPECT_EQ(logged.nExitCode, 0);
    EXPECT_EQ(logged.strErr, "");
    const std::string strLog = ReadText(dir / "run.log");
    EXPECT_NE(strLog.find("] command 'I' packet"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("] read "), std::string::npos);
    EXPECT_NE(strLog.find("] done: code 0"), std::string::npos);
    const RunResult cannotLog = With({"--log-file", dir / "no-such-folder/run.log"});
    EXPECT_EQ(cannotLog.nExitCode, 73);
    EXPECT_NE(cannotLog.strErr.find("No such file or directory"), std::string::npos);

    // -q: the final message only.
    const RunResult quiet = With({"-q"});
    EXPECT_EQ(quiet.nExitCode, 0);
    EXPECT_EQ(quiet.strOut, "The file was successfully downloaded.\n");
    const RunResult quietFailure =
        RunPellorin(dir.Path(), {"-q", "-f", dir / "nope.img", "-c", "vcom", "-p", "3"}, Env());
    EXPECT_EQ(quietFailure.strOut, "The file was not downloaded.\n");
    EXPECT_EQ(quietFailure.strErr.rfind("Unable to open the data file.\n", 0), 0u);
}

// The log file may not be the file that is sent (the run would truncate it or send its own
// growing log), and is never anything but a regular file of its own: each refusal comes before
// anything is opened for writing or sent, and never waits.
TEST_F(TerminalSurfaceTest, ALogFileThatIsTheSentFileOrNoRegularFileIsRefused) {
    namespace fs = std::filesystem;
    auto sim = StartSim();
    const auto data = Pattern(500, 3);
    WriteFile(dir / "a.img", data);
    {
        ZipBuilder zip(dir / "pack.zip");
        zip.Add("b.img", Pattern(300));
        zip.Write();
    }
    const auto package = ReadAll(dir / "pack.zip");
    fs::create_symlink(dir / "a.img", dir / "a-link.log");
    fs::create_hard_link(dir / "a.img", dir / "a-hard.log");
    WriteFile(dir / "other.log", "kept\n");
    fs::create_symlink(dir / "other.log", dir / "other-link.log");
    ASSERT_EQ(::mkfifo((dir / "fifo.log").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.log");
    struct Case {
        std::string strFile;
        std::string strLog;
        int nExitCode;
        std::string strReason;
    };
    const std::string strSame = " is the file to download; name another log file";
    const std::vector<Case> cases = {
        {dir / "a.img", dir / "a.img", 64, "--log-file: " + (dir / "a.img") + strSame},
        {dir / "a.img", dir / "a-link.log", 64, "--log-file: " + (dir / "a-link.log") + strSame},
        {dir / "a.img", dir / "a-hard.log", 64, "--log-file: " + (dir / "a-hard.log") + strSame},
        {dir / "pack.zip", dir / "pack.zip", 64, "--log-file: " + (dir / "pack.zip") + strSame},
        {dir / "new.img", dir / "new.img", 64, "--log-file: " + (dir / "new.img") + strSame},
        {dir / "a.img", dir / "other-link.log", 73,
         "--log-file: " + (dir / "other-link.log") + ": is a symbolic link; name the file itself"},
        {dir / "a.img", dir / "fifo.log", 73,
         "--log-file: " + (dir / "fifo.log") + ": not a regular file"},
        {dir / "a.img", dir / "folder.log", 73,
         "--log-file: " + (dir / "folder.log") + ": Is a directory"},
        {dir / "a.img", "/dev/null", 73, "--log-file: /dev/null: not a regular file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = Args(c.strFile);
        args.insert(args.end(), {"--log-file", c.strLog});
        const RunResult run = RunPellorin(dir.Path(), args, Env());
        EXPECT_EQ(run.nExitCode, c.nExitCode) << c.strLog;
        EXPECT_EQ(run.strErr.rfind("pellorin: " + c.strReason + "\n", 0), 0u) << run.strErr;
    }
    EXPECT_EQ(ReadAll(dir / "a.img"), data);
    EXPECT_EQ(ReadAll(dir / "pack.zip"), package);
    EXPECT_FALSE(fs::exists(dir / "new.img"));
    EXPECT_EQ(ReadText(dir / "other.log"), "kept\n");
    EXPECT_TRUE(fs::is_empty(dir / "received")) << "the reader got a file";
}

// A log file is added to, never truncated: each run begins with a line of its own. A new one is
// for its owner only.
TEST_F(TerminalSurfaceTest, ALogFileIsAppendedToAndCreatedForItsOwnerOnly) {
    auto sim = StartSim();
    WriteFile(dir / "logo.img", Pattern(500));
    std::vector<std::string> args = Args(dir / "logo.img");
    args.insert(args.end(), {"--log-file", dir / "run.log"});
    ASSERT_EQ(RunPellorinReachingReader(args).nExitCode, 0);
    EXPECT_EQ(std::filesystem::status(dir / "run.log").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string strFirst = ReadText(dir / "run.log");
    ASSERT_EQ(RunPellorinReachingReader(args).nExitCode, 0);
    const std::string strBoth = ReadText(dir / "run.log");
    EXPECT_EQ(strBoth.rfind(strFirst, 0), 0u);
    const std::regex header(
        R"(==== pellorin 0\.0\.4\.8 run started [-0-9: +]+, process \d+ ====\n)");
    const auto nHeaders = std::distance(
        std::sregex_iterator(strBoth.begin(), strBoth.end(), header), std::sregex_iterator());
    // A try that the starved simulated reader failed is made again and adds its own part.
    EXPECT_GE(nHeaders, 2) << strBoth;
    EXPECT_EQ(strFirst.rfind("==== pellorin ", 0), 0u) << strFirst;
    EXPECT_NE(strBoth.find("] done: code 0", strFirst.size()), std::string::npos);
}

// A log file that cannot take more (a full disk, a file size limit) never stops the download:
// the run ends with the download's code and says at the end what became of the log.
TEST_F(TerminalSurfaceTest, ALogFileWriteErrorIsReportedAndTheDownloadGoesOn) {
    auto sim = StartSim();
    const auto data = Pattern(2400, 5);
    WriteFile(dir / "logo.img", data);
    // A limit of one block (1 KiB) for pellorin's regular files; its outputs go through a pipe,
    // which the limit does not touch. SIGXFSZ is ignored, so the write fails with EFBIG.
    std::string strCommand = "( ulimit -f 1; trap '' XFSZ; '" + kPellorin + "'";
    std::vector<std::string> args = Args(dir / "logo.img");
    args.insert(args.end(), {"--json", "--log-file", dir / "run.log"});
    for (const std::string& strArg : args) {
        strCommand += " '" + strArg + "'";
    }
    strCommand += " 2>&1; echo \"exit $?\" ) | cat";
    std::string strOut;
    // Made again while the starved simulated reader failed the exchange (as
    // RunPellorinReachingReader).
    for (int nTry = 0; nTry < 5; ++nTry) {
        const pid_t pid = Spawn("/bin/bash", {"-c", strCommand}, Environment(Env()),
                                dir / "bash.out", dir / "bash.err");
        ASSERT_EQ(WaitExitCode(pid), 0) << ReadText(dir / "bash.err");
        strOut = ReadText(dir / "bash.out");
        const std::size_t nExit = strOut.rfind("exit ");
        ASSERT_NE(nExit, std::string::npos) << strOut;
        const int nCode = std::stoi(strOut.substr(nExit + 5));
        if (nCode != RS_COMM_FAILED && nCode != RS_NOT_CONNECTED && nCode != RS_SEND_FAILED &&
            nCode != RS_NO_DATA && nCode != RS_TIMEOUT) {
            break;
        }
    }
    const std::string strError =
        "pellorin: --log-file: " + (dir / "run.log") + ": File too large; the log is incomplete";
    EXPECT_NE(strOut.find("\n" + strError + "\n"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("\"event\":\"done\""), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("\"log_error\":\"" + strError + "\""), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("\nexit 0\n"), std::string::npos) << strOut;
    EXPECT_EQ(ReadAll(dir / "received/logo.img"), data);
}

// A successful single file ends its plain output with its final state.
TEST_F(TerminalSurfaceTest, PlainOutputEndsEachFileWithItsFinalState) {
    auto sim = StartSim();
    WriteFile(dir / "logo.img", Pattern(5000));
    const RunResult run = RunPellorin(dir.Path(), Args(dir / "logo.img"), Env());
    EXPECT_EQ(run.nExitCode, 0);
    const std::size_t nDone = run.strOut.find("Downloaded: logo.img");
    ASSERT_NE(nDone, std::string::npos);
    // Searching backwards from the "Downloaded" line finds the last full-progress line before it,
    // whatever number of progress lines came earlier.
    const std::size_t nLast = run.strOut.rfind("  current 100 %  overall", nDone);
    ASSERT_NE(nLast, std::string::npos) << run.strOut;
    // The first newline after that state must be the character just before "Downloaded", so no
    // other line stands between them.
    EXPECT_EQ(run.strOut.find('\n', nLast) + 1, nDone) << run.strOut;
    EXPECT_NE(run.strOut.find(" logo.img  ", nLast), std::string::npos);
}

// A reader's reply text is shown with its controls and invalid UTF-8 written out wherever it
// appears: the message on stderr, the -v log, the log file and the JSON lines. Every line that
// reaches them is one line of valid UTF-8 with no control character in it.
TEST_F(TerminalSurfaceTest, AReadersReplyTextIsShownWrittenOut) {
    SimProcess sim(dir.Path(),
                   {"--refuse", "1", "--refuse-with", "x", "--refuse-text", kHostileReplyText});
    MapPort(sim.SlavePath());
    WriteFile(dir / "logo.img", Pattern(500));
    const std::string strMessage =
        "The following response type was unexpectedly received from the reader: x " +
        kHostileReplyShown;
    auto ExpectShownLines = [](const char* pszWhere, const std::string& strText) {
        std::istringstream in(strText);
        for (std::string strLine; std::getline(in, strLine);) {
            EXPECT_EQ(EscapeReaderText(strLine), strLine) << pszWhere;
        }
    };

    std::vector<std::string> args = Args(dir / "logo.img");
    args.insert(args.end(), {"-v", "--log-file", dir / "run.log"});
    const RunResult run = RunPellorin(dir.Path(), args, Env());
    EXPECT_EQ(run.nExitCode, 12) << run.strErr;
    EXPECT_NE(run.strErr.find(strMessage + "\n"), std::string::npos) << run.strErr;
    const std::string strReplyLine = "] reply 'x' \"" + kHostileReplyShown + "\", status 12\n";
    EXPECT_NE(run.strErr.find(strReplyLine), std::string::npos) << run.strErr;
    const std::string strLog = ReadText(dir / "run.log");
    EXPECT_NE(strLog.find(strReplyLine), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("] done: code 12, The file was not downloaded. " + strMessage),
              std::string::npos)
        << strLog;
    ExpectShownLines("stdout", run.strOut);
    ExpectShownLines("stderr", run.strErr);
    ExpectShownLines("log file", strLog);

    args = Args(dir / "logo.img");
    args.insert(args.begin(), "--json");
    const RunResult json = RunPellorin(dir.Path(), args, Env());
    EXPECT_EQ(json.nExitCode, 12) << json.strErr;
    ExpectShownLines("JSON", json.strOut);
    ASSERT_FALSE(json.strOut.empty());
    std::string strLast = json.strOut.substr(0, json.strOut.size() - 1);
    strLast = strLast.substr(strLast.rfind('\n') + 1);
    const nlohmann::json done = nlohmann::json::parse(strLast);
    EXPECT_EQ(done["event"], "done");
    EXPECT_EQ(done["message"], strMessage);
}

}  // namespace
