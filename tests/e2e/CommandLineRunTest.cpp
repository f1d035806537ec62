// SPDX-License-Identifier: MIT
// pellorin -f FILE -c vcom -p N against pellorin-sim over a pseudo-terminal, in real time, and
// the command line's own answers (help, version, usage errors).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/base/StatusCodes.h"
#include "e2e/Processes.h"
#include "unit/engine/EngineTestSupport.h"

using namespace e2e;
using namespace enginetest;

namespace {

// Runs the real program against a simulated reader and judges it by exit code, printed text, the
// files the reader recorded and the commands it logged. StartSim starts the reader and writes its
// terminal into the settings as COM3; Download then runs the program with port 3, which leads to
// that terminal. The settings must therefore be written before a run starts. Settings, cache,
// input and received files share one temporary folder per test, so no test sees another's state.
class CommandLineRunTest : public ::testing::Test {
protected:
    // The settings file maps COM3 to the simulated reader's terminal.
    void MapPort(const std::string& strDevice) {
        WriteFile(dir / "config/Vantrel/pellorin.conf", "[Ports]\nCOM3=" + strDevice + "\n");
    }
    // Returned by value, so a test can change its own copy, as the display test does with
    // QT_QPA_PLATFORM.
    std::map<std::string, std::string> Env() const { return PrivateRunEnvironment(dir.Path()); }
    RunResult Download(const std::string& strFile) {
        return RunPellorin(dir.Path(), {"-f", strFile, "-c", "vcom", "-p", "3"}, Env());
    }
    std::unique_ptr<SimProcess> StartSim(std::vector<std::string> args = {}) {
        // The folder must exist before the simulator starts, since --record names it. The settings
        // come last because the terminal's path is known only once the simulator is there.
        std::filesystem::create_directories(dir / "received");
        args.insert(args.end(), {"--record", dir / "received"});
        auto sim = std::make_unique<SimProcess>(dir.Path(), args);
        MapPort(sim->SlavePath());
        return sim;
    }
    // The logged commands after the job's own identity query (the second 'I').
    static std::vector<std::string> AfterIdentity(const std::vector<std::string>& log) {
        // Lines are kept only once two 'I' lines have been counted, and the second one itself is
        // left out. A log of P, I, I, B gives just B; a third 'I' would be kept like any other
        // command.
        int nQueries = 0;
        std::vector<std::string> after;
        for (const std::string& strLine : log) {
            if (nQueries == 2) {
                after.push_back(strLine);
            } else if (strLine.rfind("I ", 0) == 0) {
                ++nQueries;
            }
        }
        // Without this check an empty result could also mean that the run ended before the
        // identity query. It is an EXPECT because an ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(nQueries, 2);
        return after;
    }

    // Outlives the simulator of a test, which is a local of the test body and is gone before the
    // fixture is destroyed.
    TempFolder dir;
};

TEST_F(CommandLineRunTest, PlainFileArrivesWhole) {
    auto sim = StartSim();
    // 102400 bytes take hundreds of blocks, so output with one line per block would go far over
    // the limit of 40 lines checked below.
    const auto data = Pattern(100 * 1024, 9);
    WriteFile(dir / "logo.img", data);
    const RunResult run = Download(dir / "logo.img");
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    EXPECT_EQ(ReadAll(dir / "received/logo.img"), data);
    EXPECT_NE(run.strOut.find("Mode: USB VCom; Reader ID: 1234567890"), std::string::npos);
    EXPECT_NE(run.strOut.find("Downloading logo.img..."), std::string::npos);
    EXPECT_NE(run.strOut.find("Downloaded: logo.img"), std::string::npos);
    EXPECT_NE(run.strOut.find("The file was successfully downloaded."), std::string::npos);
    // Not a terminal: plain lines, one per tenth of a step, not one per block or percent.
    EXPECT_LT(std::count(run.strOut.begin(), run.strOut.end(), '\n'), 40) << run.strOut;
    EXPECT_EQ(run.strErr, "");
}

TEST_F(CommandLineRunTest, OnATerminalProgressIsDrawnAsBars) {
    auto sim = StartSim();
    WriteFile(dir / "logo.img", Pattern(24000));
    // Same arguments as Download, but the output goes to a terminal, which is what switches the
    // program from plain lines to bars.
    const RunResult run =
        RunPellorinOnTerminal(dir.Path(), {"-f", dir / "logo.img", "-c", "vcom", "-p", "3"}, Env());
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    // The carriage return at the start shows that the bar is redrawn in place. The match covers
    // the current file's full bar and stops where the overall bar begins, so the overall value is
    // left open.
    EXPECT_NE(run.strOut.find("\r  current [########################] 100 %   overall ["),
              std::string::npos)
        << run.strOut;
    EXPECT_NE(run.strOut.find("The file was successfully downloaded."), std::string::npos);
}

TEST_F(CommandLineRunTest, FirmwareRefusedByItsVersionSendsNothingAfterTheIdentity) {
    auto sim = StartSim();
    WriteFile(dir / "app.dl", Firmware(".dl", "20150000050016"));
    const RunResult run = Download(dir / "app.dl");
    EXPECT_EQ(run.nExitCode, 105);
    // An empty list means that the reader was identified, which the helper checks itself, and that
    // no command of the download followed.
    EXPECT_EQ(AfterIdentity(sim->Log()), std::vector<std::string>{});
    EXPECT_NE(run.strOut.find("The file was not downloaded."), std::string::npos);
    EXPECT_NE(run.strErr.find("The version number in the firmware file is less than the minimum "
                              "allowed version number."),
              std::string::npos);
}

TEST_F(CommandLineRunTest, BatchFileCommandsReachTheReader) {
    auto sim = StartSim();
    // Three lines but two commands: the one that starts with a semicolon sends nothing.
    WriteFile(dir / "setup.vtb", "B1\n; beeper\nJ%01\n");
    const RunResult run = Download(dir / "setup.vtb");
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    const auto after = AfterIdentity(sim->Log());
    // Must stop the test on a wrong count, because the next lines index into the list.
    ASSERT_EQ(after.size(), 2u);
    // The log shows data bytes in hex: the character 1 arrives as 31, while %01 in the batch file
    // stands for the single byte 01. Only the first five characters are compared, so the rest of
    // the log line is free to differ.
    EXPECT_EQ(after[0].substr(0, 5), "B 31 ");
    EXPECT_EQ(after[1].substr(0, 5), "J 01 ");
}

TEST_F(CommandLineRunTest, ZipPackageFilesArriveInOrder) {
    auto sim = StartSim();
    {
        ZipBuilder zip(dir / "pack.zip");
        zip.Add("b.img", Pattern(700, 1));
        zip.Add("a.js", Pattern(300, 2));
        // Lists b.img before a.js, the reverse of name order, so a program that sorted the members
        // by name would fail the test.
        zip.Add("order.txt", "b.img\na.js\n");
        zip.Write();
    }
    const RunResult run = Download(dir / "pack.zip");
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    EXPECT_EQ(ReadAll(dir / "received/b.img"), Pattern(700, 1));
    EXPECT_EQ(ReadAll(dir / "received/a.js"), Pattern(300, 2));
    EXPECT_LT(run.strOut.find("Downloaded: b.img"), run.strOut.find("Downloaded: a.js"));
    EXPECT_NE(run.strOut.find("The .zip file was successfully downloaded."), std::string::npos);
    // The package folder is private to the user.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "cache/pellorin").c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode holds besides the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A member name with line breaks is shown with them written out, so it cannot print a line of
// its own; the reader still gets the name's own bytes.
TEST_F(CommandLineRunTest, NamesCannotForgeOutputLines) {
    auto sim = StartSim();
    const std::string strName = "a\nThe file was successfully downloaded.\r\n.img";
    {
        ZipBuilder zip(dir / "pack.zip");
        zip.Add(strName, Pattern(300, 1));
        // This member comes last both by name and in the archive, so the first file is complete
        // before the failure.
        zip.Add("zz.img", "");  // fails the package after the first file
        zip.Write();
    }
    const RunResult run = Download(dir / "pack.zip");
    EXPECT_EQ(run.nExitCode, RS_BAD_FILE_SIZE) << run.strErr;
    EXPECT_EQ(ReadAll(dir / ("received/" + strName)), Pattern(300, 1));
    // The expected text holds a backslash and a letter where the name holds a real line break or
    // carriage return.
    const std::string strShown = "a\\nThe file was successfully downloaded.\\r\\n.img";
    EXPECT_NE(run.strOut.find("Downloading " + strShown + "..."), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("Downloaded: " + strShown + "\n"), std::string::npos) << run.strOut;
    // The search begins with a real line break. The shown name contains the same sentence, but
    // there a written-out backslash and n stand before it, so only a forged line would match.
    EXPECT_EQ(run.strOut.find("\nThe file was successfully downloaded."), std::string::npos)
        << run.strOut;
    EXPECT_NE(run.strOut.find("The .zip file was not downloaded."), std::string::npos);
}

// The demo's sample package over virtual COM, as the demo runs it: its batch file keeps the
// interface parameter that the connection set.
TEST_F(CommandLineRunTest, SamplePackageFitsTheDemosConnection) {
    auto sim = StartSim();
    const std::string strMaker =
        std::string(PELLORIN_BINARY_DIR) + "/tools/make-sample-package/make-sample-package";
    // The sample comes from the project's own tool in the build folder. It has to finish with code
    // 0 before the download, which needs its zip file.
    const pid_t pid = Spawn(strMaker, {dir / "sample.zip", "--no-firmware"}, Environment({}),
                            dir / "maker.out", dir / "maker.err");
    ASSERT_EQ(WaitExitCode(pid), 0) << ReadText(dir / "maker.err");
    const RunResult run = Download(dir / "sample.zip");
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    std::vector<std::string> interfaceLines;
    for (const std::string& strLine : sim->Log()) {
        if (strLine.rfind("P 1B ", 0) == 0) {
            // Eight characters keep the parameter and the byte set for it, so the two lines can be
            // compared without the rest of the log text.
            interfaceLines.push_back(strLine.substr(0, 8));
        }
    }
    ASSERT_EQ(interfaceLines.size(), 2u);  // the handshake's and the batch file's
    EXPECT_EQ(interfaceLines[1], interfaceLines[0]);
}

TEST_F(CommandLineRunTest, NoReaderOnTheLineEndsWithTheHandshakeCode) {
    // A terminal with nobody behind it: the port opens, the handshake gets no answer.
    const int nMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(nMaster, 0);
    // The slave side can be opened only after grantpt and unlockpt, so both come before its path
    // goes into the settings.
    ASSERT_EQ(::grantpt(nMaster), 0);
    ASSERT_EQ(::unlockpt(nMaster), 0);
    MapPort(::ptsname(nMaster));
    WriteFile(dir / "logo.img", Pattern(10));
    // The master side stays open during this run, because the slave cannot be used once it is
    // closed.
    const RunResult run = Download(dir / "logo.img");
    ::close(nMaster);
    EXPECT_EQ(run.nExitCode, 4);
    EXPECT_NE(run.strErr.find("The reader is either not connected"), std::string::npos);

    // With no device at that path the run fails on opening the port, code 3, and never gets to the
    // handshake that gave code 4 above.
    MapPort(dir / "no-such-device");
    EXPECT_EQ(Download(dir / "logo.img").nExitCode, 3);
}

TEST_F(CommandLineRunTest, PermissionDeniedAddsAHint) {
    // A plain file is enough: with mode 0 the open is refused before it matters that this is no
    // serial port.
    WriteFile(dir / "locked", "");
    ::chmod((dir / "locked").c_str(), 0);
    MapPort(dir / "locked");
    WriteFile(dir / "logo.img", Pattern(10));
    RunResult run;
    if (::geteuid() == 0) {
        // Root opens any device: run the download as the unprivileged user "nobody".
        std::filesystem::permissions(
            dir.Path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
            std::filesystem::perm_options::add);
        // A directory needs execute permission to be entered, a file only read. The loop also
        // reaches the locked file and makes it readable, so its mode has to be set to 0 again
        // afterwards.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
            std::filesystem::permissions(
                entry.path(),
                entry.is_directory()
                    ? std::filesystem::perms::others_read | std::filesystem::perms::others_exec
                    : std::filesystem::perms::others_read,
                std::filesystem::perm_options::add);
        }
        ::chmod((dir / "locked").c_str(), 0);
        const std::string strOut = dir.Path() + "pellorin.out";
        const std::string strErr = dir.Path() + "pellorin.err";
        // setpriv gives up root and the extra groups before it starts the program, as either could
        // still open the locked file.
        const pid_t pid = Spawn("/usr/bin/setpriv",
                                {"--reuid=65534", "--regid=65534", "--clear-groups", kPellorin,
                                 "-f", dir / "logo.img", "-c", "vcom", "-p", "3"},
                                Environment(Env()), strOut, strErr);
        run.nExitCode = WaitExitCode(pid);
        run.strErr = ReadText(strErr);
        // These codes mean that the program could not be started at all, for example from a build
        // folder closed to other users.
        if (run.nExitCode == 126 || run.nExitCode == 127) {
            GTEST_SKIP() << "the unprivileged user cannot run the program here: " << run.strErr;
        }
    } else {
        run = Download(dir / "logo.img");
    }
    EXPECT_EQ(run.nExitCode, 3);
    EXPECT_NE(run.strErr.find("Unable to open the serial port."), std::string::npos);
    // The hint names the group that owns serial ports on many Linux systems.
    EXPECT_NE(run.strErr.find("dialout"), std::string::npos);
}

// With a display the run goes through the wizard module beside the program; a copy of the
// program without the module says so in one line and runs in the terminal instead.
TEST_F(CommandLineRunTest, WithADisplayTheWizardModuleRunsElseTheTerminal) {
    auto sim = StartSim();
    const auto data = Pattern(24000, 5);
    WriteFile(dir / "logo.img", data);
    auto env = Env();
    // Qt's offscreen platform needs no real display, and this setting is enough to make both runs
    // below try the wizard.
    env["QT_QPA_PLATFORM"] = "offscreen";
    const std::vector<std::string> args = {"-f", dir / "logo.img", "-c", "vcom", "-p", "3"};

    const RunResult wizard = RunPellorin(dir.Path(), args, env);
    EXPECT_EQ(wizard.nExitCode, 0) << wizard.strErr;
    EXPECT_EQ(ReadAll(dir / "received/logo.img"), data);
    // The terminal's progress line must be missing; together with the received file this shows
    // that the wizard did the download.
    EXPECT_EQ(wizard.strOut.find("Downloading logo.img..."), std::string::npos) << wizard.strOut;
    EXPECT_EQ(wizard.strErr.find("cannot load the wizard"), std::string::npos) << wizard.strErr;

    std::filesystem::create_directories(dir / "alone/bin");
    const std::string strCopy = dir / "alone/bin/pellorin";
    std::filesystem::copy_file(kPellorin, strCopy);
    // Otherwise the second check of the received file could pass on the bytes of the first run.
    std::filesystem::remove(dir / "received/logo.img");
    const RunResult terminal = RunPellorin(dir.Path(), args, env, strCopy);
    EXPECT_EQ(terminal.nExitCode, 0) << terminal.strErr;
    EXPECT_EQ(ReadAll(dir / "received/logo.img"), data);
    EXPECT_NE(terminal.strOut.find("Downloading logo.img..."), std::string::npos);
    EXPECT_EQ(terminal.strErr.rfind("pellorin: cannot load the wizard (", 0), 0u)
        << terminal.strErr;
    EXPECT_NE(terminal.strErr.find("libpellorin-wizard.so"), std::string::npos);
    EXPECT_EQ(std::count(terminal.strErr.begin(), terminal.strErr.end(), '\n'), 1)
        << terminal.strErr;
}

TEST_F(CommandLineRunTest, HelpVersionAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int nExitCode;
        bool bUsageOnStdout;
        bool bUsageOnStderr;
    };
    // Help counts only when asked for alone: -h by itself gives code 0 and usage on standard
    // output, but after -f and -c it is a usage error, code 64 on standard error. The fifth case
    // ends in an -f without its file name.
    const std::vector<Case> cases = {
        {{}, 64, false, true},
        {{"-h"}, 0, true, false},
        {{"--help"}, 0, true, false},
        {{"-f", "x.img", "-c", "modem"}, 64, false, true},
        {{"-c", "usb", "-p", "3", "-f"}, 64, false, true},
        {{"-f", "x.img", "-c", "usb", "-h"}, 64, false, true},
        {{"-f", "a", "-c", "usb", "-p", "3", "-b", "57600", "extra"}, 64, false, true},
    };
    for (const Case& c : cases) {
        const RunResult run = RunPellorin(dir.Path(), c.args, Env());
        EXPECT_EQ(run.nExitCode, c.nExitCode) << c.args.size();
        // Both streams are checked in each case, so usage text on the wrong one fails too.
        EXPECT_EQ(run.strOut.find("Usage: ") != std::string::npos, c.bUsageOnStdout);
        EXPECT_EQ(run.strErr.find("Usage: ") != std::string::npos, c.bUsageOnStderr);
    }
    // No arguments ask for the wizard, which cannot run in this environment without a display.
    const RunResult none = RunPellorin(dir.Path(), {}, Env());
    EXPECT_EQ(none.strErr.rfind("The wizard needs a graphical display", 0), 0u);

    const RunResult version = RunPellorin(dir.Path(), {"--version"}, Env());
    EXPECT_EQ(version.nExitCode, 0);
    // The whole output is compared, so a new version number has to be changed here in both of its
    // forms.
    EXPECT_EQ(version.strOut, "pellorin 0.0.4.8\nPellorin - Version 0048\n");
}

}  // namespace
