// SPDX-License-Identifier: MIT
#include "cli/options/LinuxOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <string_view>

namespace {

// The download options that take the next token as their value (compared without case).
bool TakesValue(std::string_view token) {
    if (token.size() != 2 || token[0] != '-') {
        return false;
    }
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(token[1])));
    return c == 'f' || c == 'c' || c == 'p' || c == 'b';
}

bool ParseSeconds(std::string_view text, int& nSeconds) {
    const char* pEnd = text.data() + text.size();
    const auto result = std::from_chars(text.data(), pEnd, nSeconds);
    return !text.empty() && result.ec == std::errc() && result.ptr == pEnd && nSeconds >= 0;
}

enum class Arity { None, Required, Optional };

struct OptionSpec {
    std::string_view name;
    Arity arity;
    // Applies the option; value is empty when none was given. False with strError set.
    std::function<bool(LinuxOptions&, std::string_view value, std::string& strError)> apply;
};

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
        {"--list", Arity::None, [](LinuxOptions& o, auto, auto&) { return o.bList = true; }},
        {"--identify", Arity::None,
         [](LinuxOptions& o, auto, auto&) { return o.bIdentify = true; }},
        {"--device", Arity::Required,
         [](LinuxOptions& o, std::string_view v, auto&) {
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
             int nSeconds = kDefaultWaitSeconds;
             if (!v.empty() && !ParseSeconds(v, nSeconds)) {
                 strError = "--wait: \"" + std::string(v) + "\" is not a number of seconds";
                 return false;
             }
             o.nWaitSeconds = nSeconds;
             return true;
         }},
        {"--fast-reconnect", Arity::Optional,
         [](LinuxOptions& o, std::string_view v, std::string& strError) {
             if (v.empty()) {
                 o.eFastReconnect = FastReconnect::Arrival;
             } else if (v == "probe") {
                 o.eFastReconnect = FastReconnect::Probe;
             } else {
                 strError = "--fast-reconnect: \"" + std::string(v) + "\" is not \"probe\"";
                 return false;
             }
             return true;
         }},
    };
    return table;
}

const OptionSpec* Find(std::string_view name) {
    const auto& table = Table();
    const auto it = std::find_if(table.begin(), table.end(),
                                 [name](const OptionSpec& spec) { return spec.name == name; });
    return it == table.end() ? nullptr : &*it;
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
    options.nVerbosity += static_cast<int>(token.size() - 1);
    return true;
}

}  // namespace

bool ExtractLinuxOptions(int& argc, char** argv, LinuxOptions& options, std::string& strError) {
    LinuxOptions parsed = options;
    std::vector<char*> kept;
    kept.reserve(static_cast<std::size_t>(argc));
    if (argc > 0) {
        kept.push_back(argv[0]);
    }
    bool bValueNext = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view token = argv[i];
        if (bValueNext) {
            bValueNext = TakesValue(token);
            kept.push_back(argv[i]);
            continue;
        }
        if (ApplyShort(token, parsed)) {
            continue;
        }
        const std::size_t nEquals = token.find('=');
        const std::string_view name = token.substr(0, nEquals);
        const OptionSpec* pSpec = token.starts_with("--") ? Find(name) : nullptr;
        if (pSpec == nullptr) {
            bValueNext = TakesValue(token);
            kept.push_back(argv[i]);
            continue;
        }
        std::string_view value;
        if (nEquals != std::string_view::npos) {
            if (pSpec->arity == Arity::None) {
                strError = std::string(name) + ": takes no value";
                return false;
            }
            value = token.substr(nEquals + 1);
            if (value.empty() && pSpec->arity == Arity::Required) {
                strError = std::string(name) + ": needs a value";
                return false;
            }
        } else if (pSpec->arity == Arity::Required) {
            if (i + 1 >= argc) {
                strError = std::string(name) + ": needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (!pSpec->apply(parsed, value, strError)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        argv[i] = kept[i];
    }
    argc = static_cast<int>(kept.size());
    argv[argc] = nullptr;
    options = std::move(parsed);
    return true;
}

bool WantsTerminal(const LinuxOptions& options) {
    // Several readers at once have only a terminal face; the wizard serves one reader.
    return options.bTerminal || options.bJson || options.bList || options.bPlan || options.bAll ||
           options.devices.size() > 1;
}
