// SPDX-License-Identifier: MIT
#include "cli/options/TerminalUsage.h"

#include <string_view>

#include "core/app/UsageText.h"

namespace {

// The reader options and the exit-code rule, for --help after the usage text.
const char* ReaderOptionsHelp() {
    // The colons line up at column 16 with tab stops of 8: "--list" needs two tabs, "--identify"
    // one, and "--station-report" fills the 16 columns and needs none. The 60 s is typed in by
    // hand, so a change of kDefaultWaitSeconds must be repeated here and in the --wait line of
    // ShellUsage.
    return "\n"
           "Readers:\n"
           "--list\t\t: One line per attached reader (of the mode of -c, if given): mode,\n"
           "\t\t: node, USB port path, USB serial string. Nothing is written to it.\n"
           "\t\t: --json: one JSON object per reader. Exit code 2 (USB) or 3 (virtual\n"
           "\t\t: COM) when no reader is there.\n"
           "--identify\t: With --list: also open each reader and show its ID, versions,\n"
           "\t\t: OEM ID and whether it runs its application or its bootloader.\n"
           "--wait-count N\t: With --list: wait (as --wait, 60 s) for N readers.\n"
           "--device PATH\t: Use this reader: a node (/dev/hidraw3, /dev/ttyACM0) or a USB\n"
           "\t\t: port path (1-1.4), or serial:TEXT (its USB serial string),\n"
           "\t\t: port:PATH, node:PATH. May be given several times.\n"
           "--all\t\t: Every reader that --list shows for the mode of -c.\n"
           "\t\t: Several readers download at once; the exit code is 0 when all\n"
           "\t\t: succeeded, else the code of the first failed one in list order.\n"
           "\n"
           "Example, a hub full of readers: pellorin --all -f update.zip -c usb\n"
           "\n"
           "A bench station:\n"
           "--station\t: With -f PACKAGE -c usb|vcom: download into every reader as it\n"
           "\t\t: is plugged in, until Ctrl+C (exit code 11). Readers the journal\n"
           "\t\t: has as done with this package are left alone.\n"
           "--again\t\t: With --station: also the readers the journal has as done.\n"
           "--journal PATH\t: The station's journal (default\n"
           "\t\t: $XDG_STATE_HOME/pellorin/station.jsonl).\n"
           "--station-report: The totals and the records of the journal.\n";
}

// The usage for a shell: the program's name, and no word against spaces in paths (the shell
// passes a quoted path whole). Then the options a Linux user adds.
std::string ShellUsage() {
    std::string strText = UsageTextForTerminal();
    auto Replace = [&strText](std::string_view from, std::string_view to) {
        // Replaces the first match only, and a phrase that is not found leaves the text as it is
        // without any error. A rewording of the shared usage text therefore has to be followed in
        // the phrases below.
        const std::size_t nAt = strText.find(from);
        if (nAt != std::string::npos) {
            strText.replace(nAt, from.size(), to);
        }
    };
    Replace("<executable filename>", "pellorin");
    // The phrase runs across a line break and the tabs of the next line, so it must match that
    // layout exactly.
    Replace("relative path, but\n\t\t: it must not contain spaces.\n", "relative path.\n");
    // The adjacent literals join into one before the + is applied. The help is wrapped in
    // std::string because two plain C strings cannot be added.
    strText +=
        "\n"
        "Linux options:\n"
        "--json\t\t: JSON Lines events on stdout (schema: man pellorin).\n"
        "-v, --verbose\t: Log each command and reply; twice (-vv) with the bytes.\n"
        "--log-file FILE\t: Write the full log (as -vv) to FILE.\n"
        "--record FILE\t: Record the session with the reader (JSON Lines) in FILE.\n"
        "-q, --quiet\t: Print only the final message.\n"
        "--terminal\t: Run in the terminal even with a display.\n"
        "--plan\t\t: Show what the download would do; send nothing.\n"
        "--identity TEXT\t: With --plan: no reader, plan for this 30-character identity.\n"
        "--wait[=S]\t: Wait up to S seconds (60) for the reader to appear.\n"
        "--fast-reconnect[=probe]: End reboot waits when the reader is back.\n"
        "--skip-current\t: Send no firmware whose version the reader already runs.\n"
        "--support-bundle OUT.tar.gz: Pack logs, settings and reader state for support.\n"
        "--version\t: Print the version.\n" +
        std::string(ReaderOptionsHelp());
    return strText;
}

}  // namespace

void PrintUsage(std::FILE* pOut) {
    std::fputs(ShellUsage().c_str(), pOut);
    // Output to a pipe or file is buffered; the flush hands the text over before the caller goes
    // on.
    std::fflush(pOut);
}

// Both the reason and the usage go to stderr, which keeps stdout free for --json output. It does
// not end the program: the caller has to pass the returned code on.
int ReportBadOptions(const std::string& strReason) {
    // The reason can quote the user's own words, so it is an argument of "%s" and never the
    // format, where a "%" in it would be interpreted.
    std::fprintf(stderr, "pellorin: %s\n", strReason.c_str());
    PrintUsage(stderr);
    return kUsageExitCode;
}
