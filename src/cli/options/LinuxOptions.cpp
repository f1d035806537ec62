// SPDX-License-Identifier: MIT
#include "cli/options/LinuxOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <string_view>
#include <utility>

namespace {

// The download options that take the next token as their value (compared without case).
bool TakesValue(std::string_view token) {
    // The length must be exactly two: "-F" passes, while "-fx" and "--f" do not.
    if (token.size() != 2 || token[0] != '-') {
        return false;
    }
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(token[1])));
    return c == 'f' || c == 'c' || c == 'p' || c == 'b';
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes of UTF-8 text give where char is signed.
std::string Lower(std::string_view text) {
    std::string strLower(text);
    for (char& c : strLower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return strLower;
}

// The whole text must be the number: "60s" stops short of pEnd, "+5" and " 5" do not parse, and a
// number too large for int sets ec. A negative number does parse and is refused last, so nNumber
// may have been overwritten when this returns false.
bool ParseWholeNumber(std::string_view text, int& nNumber) {
    const char* pEnd = text.data() + text.size();
    const auto result = std::from_chars(text.data(), pEnd, nNumber);
    return !text.empty() && result.ec == std::errc() && result.ptr == pEnd && nNumber >= 0;
}

// Required takes its value after "=" or from the next token. Optional takes it after "=" alone: in
// "--wait 30" the option gets an empty value and 30 stays in argv as a word of its own.
enum class Arity { None, Required, Optional };

// One row of the option table. The name must be written in lower case with its dashes, because
// Find compares it exactly with a lowered word.
struct OptionSpec {
    std::string_view name;
    Arity arity;
    // Applies the option; value is empty when none was given. False with strError set.
    std::function<bool(LinuxOptions&, std::string_view value, std::string& strError)> apply;
};

// Built once, on first use, and constant afterwards, so the pointers that Find hands out stay
// valid. In the one-line setters the assignment itself yields true, which is also the success
// result that apply must return. A repeated option overwrites its earlier value, except where a
// row counts or appends.
const std::vector<OptionSpec>& Table() {
    static const std::vector<OptionSpec> table = {
        {"--terminal", Arity::None,
         [](LinuxOptions& o, auto, auto&) { return o.bTerminal = true; }},
        {"--json", Arity::None, [](LinuxOptions& o, auto, auto&) { return o.bJson = true; }},
        {"--verbose", Arity::None,
         [](LinuxOptions& o, auto, auto&) {
             ++o.nVerbosity;
             return true;
         }},
        {"--quiet", Arity::None, [](LinuxOptions& o, auto, auto&) { return o.bQuiet = true; }},
        {"--log-file", Arity::Required,
         [](LinuxOptions& o, std::string_view v, auto&) {
             o.strLogFile = v;
             return true;
         }},
        {"--record", Arity::Required,
         [](LinuxOptions& o, std::string_view v, auto&) {
             o.strRecordFile = v;
             return true;
         }},
        {"--list", Arity::None, [](LinuxOptions& o, auto, auto&) { return o.bList = true; }},
        {"--identify", Arity::None,
         [](LinuxOptions& o, auto, auto&) { return o.bIdentify = true; }},
        {"--device", Arity::Required,
         [](LinuxOptions& o, std::string_view v, auto&) {
             // Each --device adds an entry, in the order given; WantsTerminal later looks at how
             // many there are.
             o.devices.emplace_back(v);
             return true;
         }},
        {"--all", Arity::None, [](LinuxOptions& o, auto, auto&) { return o.bAll = true; }},
        {"--plan", Arity::None, [](LinuxOptions& o, auto, auto&) { return o.bPlan = true; }},
        {"--identity", Arity::Required,
         [](LinuxOptions& o, std::string_view v, auto&) {
             o.identityText = std::string(v);
             return true;
         }},
        {"--wait", Arity::Optional,
         [](LinuxOptions& o, std::string_view v, std::string& strError) {
             // The default stands for both "--wait" and "--wait=", as either arrives with an empty
             // value. "--wait=0" is accepted and stores 0, which differs from the unset optional.
             int nSeconds = kDefaultWaitSeconds;
             if (!v.empty() && !ParseWholeNumber(v, nSeconds)) {
                 strError = "--wait: \"" + std::string(v) + "\" is not a number of seconds";
                 return false;
             }
             o.nWaitSeconds = nSeconds;
             return true;
         }},
        {"--skip-current", Arity::None,
         [](LinuxOptions& o, auto, auto&) { return o.bSkipCurrent = true; }},
        {"--wait-count", Arity::Required,
         [](LinuxOptions& o, std::string_view v, std::string& strError) {
             // Zero parses as a whole number, so it has to be refused separately.
             int nCount = 0;
             if (!ParseWholeNumber(v, nCount) || nCount == 0) {
                 strError = "--wait-count: \"" + std::string(v) + "\" is not a number of readers";
                 return false;
             }
             o.nWaitCount = nCount;
             return true;
         }},
        {"--fast-reconnect", Arity::Optional,
         [](LinuxOptions& o, std::string_view v, std::string& strError) {
             if (v.empty()) {
                 o.eFastReconnect = FastReconnect::Arrival;
             } else if (Lower(v) == "probe") {
                 o.eFastReconnect = FastReconnect::Probe;
             } else {
                 strError = "--fast-reconnect: \"" + std::string(v) + "\" is not \"probe\"";
                 return false;
             }
             return true;
         }},
        {"--support-bundle", Arity::Required,
         [](LinuxOptions& o, std::string_view v, auto&) {
             o.strSupportBundle = v;
             return true;
         }},
        {"--station", Arity::None, [](LinuxOptions& o, auto, auto&) { return o.bStation = true; }},
        {"--station-report", Arity::None,
         [](LinuxOptions& o, auto, auto&) { return o.bStationReport = true; }},
        {"--journal", Arity::Required,
         [](LinuxOptions& o, std::string_view v, auto&) {
             o.strJournal = v;
             return true;
         }},
        {"--again", Arity::None, [](LinuxOptions& o, auto, auto&) { return o.bAgain = true; }},
    };
    return table;
}

// Answered by the program before any run, and only when given alone.
constexpr std::string_view kInformationOptions[] = {"--help", "--version"};

// name is in lower case.
const OptionSpec* Find(std::string_view name) {
    const auto& table = Table();
    const auto it = std::find_if(table.begin(), table.end(),
                                 [name](const OptionSpec& spec) { return spec.name == name; });
    return it == table.end() ? nullptr : &*it;
}

bool IsInformationOption(std::string_view name) {
    return std::find(std::begin(kInformationOptions), std::end(kInformationOptions), name) !=
           std::end(kInformationOptions);
}

// The number of single-character edits (insert, delete, replace, swap two neighbours) that
// turn one text into the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b; the extra
    // row and column stand for the empty text.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t nCost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + nCost});
            // Two swapped neighbours count as one edit instead of two replacements: for "--plna"
            // and "--plan", d[6][6] becomes d[4][4] + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// Why a --word is refused, with our nearest long option when it is close enough to be a typo
// of it (name is in lower case).
std::string UnknownOptionReason(std::string_view token, std::string_view name) {
    std::string_view nearest;
    // npos is larger than any real distance, so the first candidate is always taken and nearest is
    // set before it is used. On a tie the earlier candidate stays.
    std::size_t nBest = std::string_view::npos;
    auto Consider = [&](std::string_view candidate) {
        const std::size_t nDistance = EditDistance(name, candidate);
        if (nDistance < nBest) {
            nBest = nDistance;
            nearest = candidate;
        }
    };
    for (const OptionSpec& spec : Table()) {
        Consider(spec.name);
    }
    for (const std::string_view info : kInformationOptions) {
        Consider(info);
    }
    // Two edits, or a third of a longer word, still read as a typo.
    const std::size_t nWord = name.size() > 2 ? name.size() - 2 : 0;
    std::string strReason = std::string(token) + ": unknown option";
    // The limit is two edits up to eight letters after the dashes and grows from nine on: a word
    // of 13 letters may be 13 / 3 = 4 edits away.
    if (nBest <= std::max<std::size_t>(2, nWord / 3)) {
        strReason += "; did you mean " + std::string(nearest) + "?";
    }
    return strReason;
}

// A token of several short options run together ("-vq", "-qv"): each must go apart.
bool IsShortCluster(std::string_view token) {
    // Relies on ApplyShort having run first: it has already taken "-vv", which would match here
    // too. What remains is a mix such as "-vq", or "-qq".
    return token.size() > 2 && token[0] == '-' &&
           token.find_first_not_of("vq", 1) == std::string_view::npos;
}

// -v, -vv, -vvv and -q: the short forms that have a convention.
bool ApplyShort(std::string_view token, LinuxOptions& options) {
    if (token == "-q") {
        options.bQuiet = true;
        return true;
    }
    if (token.size() < 2 || token[0] != '-' ||
        token.find_first_not_of('v', 1) != std::string_view::npos) {
        return false;
    }
    // Each v counts one, and tokens add up: "-v -vv" gives 3. The match is case-sensitive, so "-V"
    // is not taken here.
    options.nVerbosity += static_cast<int>(token.size() - 1);
    return true;
}

}  // namespace

// Works on copies: choices go into parsed and the words that stay into kept. argv, argc and
// options are written only after the last check, which is why each early return leaves them as
// they were.
bool ExtractLinuxOptions(int& argc, char** argv, LinuxOptions& options, std::string& strError) {
    LinuxOptions parsed = options;
    // Copied before any option is taken out and before the lowering near the end writes into the
    // text that argv points to.
    parsed.commandLine.assign(argv, argv + argc);
    std::vector<char*> kept;
    kept.reserve(static_cast<std::size_t>(argc));
    if (argc > 0) {
        kept.push_back(argv[0]);
    }
    bool bValueNext = false;
    char* pInformation = nullptr;  // --help or --version, in the letter case given
    std::string strInformationName;
    for (int i = 1; i < argc; ++i) {
        const std::string_view token = argv[i];
        if (bValueNext) {
            // A value is tested as an option in its turn, as the download parser does: in "-f -c
            // --json" the word -c is the value of -f, yet it also protects --json from being taken
            // out.
            bValueNext = TakesValue(token);
            kept.push_back(argv[i]);
            continue;
        }
        if (ApplyShort(token, parsed)) {
            continue;
        }
        if (IsShortCluster(token)) {
            strError = std::string(token) + ": short options go one by one (-v -q)";
            return false;
        }
        // No download option starts with "--": such a token is ours or a mistake.
        if (!token.starts_with("--") || token.size() == 2) {
            bValueNext = TakesValue(token);
            kept.push_back(argv[i]);
            continue;
        }
        // Splits at the first "=", so "--journal=a=b" has the value "a=b". Without one, substr(0,
        // npos) is the whole token. Only the name is lowered; a value such as a path keeps its
        // case.
        const std::size_t nEquals = token.find('=');
        const std::string strName = Lower(token.substr(0, nEquals));
        const std::string_view name = strName;
        if (IsInformationOption(name)) {
            if (nEquals != std::string_view::npos) {
                strError = strName + ": takes no value";
                return false;
            }
            kept.push_back(argv[i]);
            pInformation = argv[i];
            // No "=" was found, so the name is the whole token and its lowered copy has the same
            // length. That lets it be written over the argument in place later.
            strInformationName = strName;
            continue;
        }
        const OptionSpec* pSpec = Find(name);
        if (pSpec == nullptr) {
            strError = UnknownOptionReason(token.substr(0, nEquals), name);
            return false;
        }
        std::string_view value;
        if (nEquals != std::string_view::npos) {
            if (pSpec->arity == Arity::None) {
                strError = std::string(name) + ": takes no value";
                return false;
            }
            value = token.substr(nEquals + 1);
            // An empty value is refused just for Required; "--fast-reconnect=" goes on and acts
            // like the bare option.
            if (value.empty() && pSpec->arity == Arity::Required) {
                strError = std::string(name) + ": needs a value";
                return false;
            }
        } else if (pSpec->arity == Arity::Required) {
            if (i + 1 >= argc) {
                strError = std::string(name) + ": needs a value";
                return false;
            }
            // The next token is taken whatever it looks like: "--log-file --json" logs to a file
            // named "--json" and does not turn JSON on. ++i keeps the loop from reading it again.
            value = argv[++i];
        }
        if (!pSpec->apply(parsed, value, strError)) {
            return false;
        }
    }
    // Checked after the loop, since words that forbid the option may come after it. Two entries in
    // kept are the program's name and the option itself.
    if (pInformation != nullptr) {
        if (kept.size() != 2) {
            strError = strInformationName + " stands alone; it cannot be combined with a download";
            return false;
        }
        // In lower case, so that the program's own checks of it find it.
        std::copy(strInformationName.begin(), strInformationName.end(), pInformation);
    }
    // kept never holds more than argc words, so the compacted list fits, and the closing null goes
    // at or before the old one.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        argv[i] = kept[i];
    }
    argc = static_cast<int>(kept.size());
    argv[argc] = nullptr;
    options = std::move(parsed);
    return true;
}

// Call it after ExtractLinuxOptions has filled the options. A single --device does not force the
// terminal, nor do modifiers such as --wait or --quiet.
bool WantsTerminal(const LinuxOptions& options) {
    // Several readers at once have only a terminal face; the wizard serves one reader.
    return options.bTerminal || options.bJson || options.bList || options.bPlan || options.bAll ||
           options.devices.size() > 1 || !options.strSupportBundle.empty() || options.bStation ||
           options.bStationReport;
}
