// SPDX-License-Identifier: MIT
#include "sim/lib/SimOptions.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

// A decimal number within [nMin, nMax], all of the text.
bool ParseNumber(const std::string& strText, std::int64_t nMin, std::int64_t nMax,
                 std::int64_t& nValue) {
    // The end pointer lies one past the last character, as std::from_chars expects, so the text is
    // parsed by its length and needs no terminator.
    const char* pEnd = strText.data() + strText.size();
    // from_chars skips no leading blanks, takes no plus sign and ignores the locale. A number too
    // large for 64 bits comes back as an error with nValue unchanged, but one that parses is
    // stored before the range test, so a caller must not use nValue after false.
    const auto [pStop, error] = std::from_chars(strText.data(), pEnd, nValue);
    // Requiring pStop to reach pEnd refuses trailing text: "12ms" parses as 12 but stops at the
    // 'm'. Both bounds are inclusive.
    return error == std::errc() && pStop == pEnd && !strText.empty() && nValue >= nMin &&
           nValue <= nMax;
}

// Milliseconds, or "never".
bool ParseDelay(const std::string& strText, int& nMs) {
    // The word is tested before the digits because ParseNumber would refuse it; kSimNever then
    // stands in for a count of milliseconds.
    if (strText == "never") {
        nMs = kSimNever;
        return true;
    }
    // Parsed in 64 bits first, so that nMs keeps its old value when the text is refused. The upper
    // bound of 100,000,000 fits a 32-bit int, so the cast below loses nothing.
    std::int64_t nValue = 0;
    if (!ParseNumber(strText, 0, 100'000'000, nValue)) {
        return false;
    }
    nMs = static_cast<int>(nValue);
    return true;
}

bool ParseForm(const std::string& strText, SimReplyForm& form) {
    // Built once, on the first call, and shared by later ones. The keys are matched whole and
    // case-sensitively, so "RAW" or "3" is refused and form stays as it was.
    static const std::map<std::string, SimReplyForm> kForms = {
        {"raw", SimReplyForm::Unframed}, {"0", SimReplyForm::Packet0}, {"1", SimReplyForm::Packet1},
        {"2", SimReplyForm::Packet2},    {"4", SimReplyForm::Packet4},
    };
    const auto found = kForms.find(strText);
    if (found == kForms.end()) {
        return false;
    }
    form = found->second;
    return true;
}

bool ParseLetter(const std::string& strText, char& c) {
    // Exactly one byte is accepted, so an empty value and a letter that takes several bytes in
    // UTF-8 are both refused. Which letters make sense is not checked here.
    if (strText.size() != 1) {
        return false;
    }
    c = strText[0];
    return true;
}

}  // namespace

// Works from two tables that map an option's name to a closure writing straight into options: one
// for options followed by a value, one for plain flags. Arguments are applied from left to right,
// so a repeated option overrides the earlier one. Parsing ends at the first error, with strError
// set and the effects of the arguments before it left in options; a caller should discard options
// after false.
bool ParseSimOptions(const std::vector<std::string>& args, SimProgramOptions& options,
                     std::string& strError) {
    // Both are references into options, so what the closures write through them lands in the
    // caller's object.
    SimReaderConfig& config = options.config;
    SimIdentity& identity = config.m_identity;
    // The three refusal options are only collected during the loop and combined after it, so they
    // may be given in any order.
    std::string strRefused;
    char cRefusedType = 0;
    std::string strRefusedText;

    // Makes a handler for a whole number from 0 to nMax. The field is captured by reference
    // because the handler must change the caller's option, while nMax is copied because the
    // parameter is gone by the time the handler runs.
    auto number = [](int& nField, std::int64_t nMax) {
        return [&nField, nMax](const std::string& strValue) {
            // The field changes only once the number has passed. Each limit given in the table
            // below fits an int, which the narrowing cast relies on; a new entry must keep to
            // that.
            std::int64_t n = 0;
            if (!ParseNumber(strValue, 0, nMax, n)) {
                return false;
            }
            nField = static_cast<int>(n);
            return true;
        };
    };
    auto delay = [](int& nField) {
        return [&nField](const std::string& strValue) { return ParseDelay(strValue, nField); };
    };
    // Takes any text, the empty one included. An empty value for --gadget-tty thus replaces the
    // default path and means a gadget without a serial function.
    auto text = [](std::string& strField) {
        return [&strField](const std::string& strValue) {
            strField = strValue;
            return true;
        };
    };
    // Not static, unlike the table of reply forms: the closures refer to this call's options and
    // locals, so the table must be rebuilt each time.
    const std::map<std::string, std::function<bool(const std::string&)>> withValue = {
        {"--link", text(options.strLink)},
        {"--record", text(options.strRecordDir)},
        {"--replay", text(options.strReplay)},
        {"--replay-speed",
         [&](const std::string& v) {
             // A factor of the recorded pace: 2 plays twice as fast.
             char* pEnd = nullptr;
             // strtod leaves pEnd at the first character it did not use, so "2x" is refused at the
             // 'x'. For an empty text pEnd already points at the terminator, hence the separate
             // test for it. The range test also refuses NaN, since its comparisons are false.
             options.dReplaySpeed = std::strtod(v.c_str(), &pEnd);
             return !v.empty() && *pEnd == '\0' && options.dReplaySpeed >= 0.01 &&
                    options.dReplaySpeed <= 100;
         }},
        {"--gadget", text(options.gadget.strGadgetDir)},
        {"--gadget-hid", text(options.gadget.strHidPath)},
        {"--gadget-tty", text(options.gadget.strTtyPath)},
        {"--gadget-bind", text(options.gadget.strBindUdc)},
        {"--unplug-after-blocks", number(options.faults.m_nUnplugAfterBlocks, 1'000'000)},
        {"--repeat-replies", number(options.faults.m_nRepeat, 1'000'000)},
        {"--stop-reading-after-blocks",
         number(options.faults.m_nStopReadingAfterBlocks, 1'000'000)},
        {"--reply", [&](const std::string& v) { return ParseForm(v, config.m_replyForm); }},
        {"--app-version", number(identity.m_nAppVersion, 9999)},
        {"--boot-version", number(identity.m_nBootVersion, 9999)},
        {"--radio-version", number(identity.m_nRadioVersion, 9999)},
        {"--serial",
         [&](const std::string& v) {
             // Ten digits go beyond 32 bits, so this value is parsed directly into its field
             // instead of through number(), which narrows to int.
             return ParseNumber(v, 0, 9'999'999'999, identity.m_nSerialNumber);
         }},
        {"--mode", [&](const std::string& v) { return ParseLetter(v, identity.m_cMode); }},
        {"--oem", number(identity.m_nOemId, 99)},
        {"--family", [&](const std::string& v) { return ParseLetter(v, identity.m_cFamily); }},
        {"--fs-version", number(identity.m_nFileSystemVersion, 9999)},
        {"--identity-text",
         [&](const std::string& v) {
             // Replaces the whole identity, so order matters: in "--oem 7 --identity-text T" the 7
             // is overwritten by the assignment.
             identity = SimIdentity::Raw(v);
             return true;
         }},
        {"--after-reboot-identity",
         [&](const std::string& v) {
             // The flag records that the option was given, which the text alone could not show
             // when it is empty.
             config.m_bIdentityAfterReboot = true;
             config.m_identityAfterReboot = SimIdentity::Raw(v);
             return true;
         }},
        {"--install-delay",
         [&](const std::string& v) {
             // "late" is a word of this option alone, so it is handled before ParseDelay, which
             // would refuse it.
             if (v == "late") {
                 config.m_nInstallDelayMs = kSimConfirmAfterInstallWaitMs;
                 return true;
             }
             return ParseDelay(v, config.m_nInstallDelayMs);
         }},
        {"--store-delay", delay(config.m_nStoreDelayMs)},
        {"--reboot-silence", delay(config.m_nRebootSilenceMs)},
        {"--reply-delay", number(config.m_nReplyDelayMs, 100'000'000)},
        {"--radio-chip", text(config.m_strRadioChip)},
        {"--refuse", text(strRefused)},
        {"--refuse-with", [&](const std::string& v) { return ParseLetter(v, cRefusedType); }},
        {"--refuse-text", text(strRefusedText)},
        {"--source-id",
         [&](const std::string& v) {
             // Base 16 without a prefix: "1F" gives 31, while "0x1F" stops at the 'x' and is
             // refused. The unsigned type rules out a minus sign, and a value above FFFFFFFF is an
             // overflow error.
             std::uint32_t n = 0;
             const char* pEnd = v.data() + v.size();
             const auto [pStop, error] = std::from_chars(v.data(), pEnd, n, 16);
             config.m_nSourceId = n;
             return !v.empty() && error == std::errc() && pStop == pEnd;
         }},
    };
    // These options take no value. --help only sets its flag and parsing goes on, so a bad
    // argument after it still makes the call fail.
    const std::map<std::string, std::function<void()>> flags = {
        {"--no-probe", [&] { config.m_bAnswerProbe = false; }},
        {"--no-end-mark", [&] { config.m_bEndMark = false; }},
        {"--repeat-apart", [&] { options.faults.m_bRepeatApart = true; }},
        {"--no-reboot-after-install", [&] { config.m_bRebootAfterInstall = false; }},
        {"--quiet", [&] { options.bQuiet = true; }},
        {"--new-node-after-reboot", [&] { options.bNewNodeAfterReboot = true; }},
        {"--help", [&] { options.bHelp = true; }},
        {"-h", [&] { options.bHelp = true; }},
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        if (const auto flag = flags.find(strArg); flag != flags.end()) {
            flag->second();
            continue;
        }
        const auto option = withValue.find(strArg);
        if (option == withValue.end()) {
            strError = "unknown option " + strArg;
            return false;
        }
        // Only the end of the list counts as a missing value. The next argument is taken as it
        // stands, even when it looks like an option: "--link --quiet" sets the link path to
        // "--quiet".
        if (i + 1 >= args.size()) {
            strError = strArg + " needs a value";
            return false;
        }
        // The increment consumes the value, so the loop goes on behind it and args[i] in the
        // message is the value: "--oem 100" exceeds 99 and gives "bad value for --oem: 100".
        if (!option->second(args[++i])) {
            strError = "bad value for " + strArg + ": " + args[i];
            return false;
        }
    }
    // Runs after all arguments are read, so type and text apply to every refused letter. Without
    // --refuse the string is empty and the other two options have no effect.
    for (char cLetter : strRefused) {
        // The cast keeps a byte above 0x7F from becoming negative where char is signed. A type of
        // zero means --refuse-with was not given; the character '0' is not zero, so it still
        // selects a reply.
        config.m_answers[static_cast<std::uint8_t>(cLetter)] =
            cRefusedType != 0 ? SimAnswer::Reply(cRefusedType, strRefusedText)
                              : SimAnswer::Silent();
    }
    return true;
}

std::string SimUsage() {
    // A raw string, printed with its line breaks and quotes as written. The names, limits and
    // defaults in it are plain text, so a change to the tables above or to a default must be
    // repeated here by hand.
    return R"(Usage: pellorin-sim [options]
Serves one simulated barcode reader on a pseudo-terminal (or a USB gadget: --gadget) in real
time. The first line of standard output is the path of the terminal to open; each command
received is logged on standard error. Stops on SIGINT or SIGTERM.

  --link PATH               make PATH a symbolic link to the terminal (removed on exit
                            and while the reader reboots)
  --reply raw|0|1|2|4       reply form: unframed, or packets of that type (default 1)
  --no-end-mark             packet replies without the end mark 0x04
  --no-probe                ignore the probe 0x05
  --app-version N           identity: application version (default 310)
  --boot-version N          identity: bootloader version (default 105)
  --radio-version N         identity: radio version (default 7)
  --serial N                identity: ten-digit serial number (default 1234567890)
  --mode A|B                identity: A application, anything else bootloader (default A)
  --oem N                   identity: OEM ID (default 5)
  --family C|D              identity: model family, D the second one (default C)
  --fs-version N            identity: file-system version (default 16)
  --identity-text TEXT      answer 'I' with exactly TEXT
  --after-reboot-identity TEXT
                            answer 'I' with TEXT after the next reboot
  --install-delay MS|late|never
                            firmware confirmation delay (default 2000; late: just after
                            the host's 100 s install wait)
  --no-reboot-after-install stay up after confirming firmware
  --store-delay MS|never    store confirmation delay of files (default 200)
  --reboot-silence MS|never silence of a reboot, its boot time (default 5000; never:
                            never comes back)
  --new-node-after-reboot   come back from a reboot on a new terminal (its path is the next
                            line of standard output; --link follows it)
  --reply-delay MS          delay of every other reply (default 0)
  --radio-chip TEXT         answer to the radio chip query (default BC2)
  --refuse LETTERS          do not acknowledge these command letters
  --refuse-with TYPE        answer refused letters with this reply type instead of nothing
  --refuse-text TEXT        the text of those replies, byte for byte (default none)
  --source-id HEX           packet source identifier (default random)
  --record DIR              write every file received into DIR
  --replay FILE             answer as the session recorded in FILE (pellorin --record)
                            did: its identity, replies, silences, removal and reboots at
                            their times; from the first command that differs (logged on
                            standard error) answer as this reader normally would
  --replay-speed X          play the recording X times as fast (default 1)
  --gadget DIR              serve the bound USB gadget whose configfs folder is DIR instead
                            of a terminal: HID reports on its HID function node, the byte
                            stream on its serial function node; a reboot unbinds the gadget
                            from its controller and binds it again. The first line of standard
                            output then names both nodes
  --gadget-hid PATH         the gadget's HID function node (default /dev/hidg0)
  --gadget-tty PATH         the gadget's serial function node (default /dev/ttyGS0; an
                            empty PATH for a gadget without one)
  --gadget-bind UDC         bind an unbound gadget to the controller UDC first, as a reader
                            is plugged in, and serve it from its first moment
  --unplug-after-blocks N   pull the plug for good after N data blocks of a transfer
  --repeat-replies N        send the next N replies twice with the same sequence byte
  --repeat-apart            send each repeat in a read of its own
  --stop-reading-after-blocks N
                            stop reading the serial line for good after N data blocks of a
                            transfer (the line fills up)
  --quiet                   do not log commands
  -h, --help                show this text
)";
}
