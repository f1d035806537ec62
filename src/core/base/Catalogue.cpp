// SPDX-License-Identifier: MIT
#include "core/base/Catalogue.h"

#include <atomic>
#include <cstdlib>

#include "core/base/CatalogueTables.h"
#include "core/base/TextBuffer.h"

namespace {

// Serves the program's texts by number from one table per language. The language comes from the
// locale variables on first use and is then cached in a process-wide atomic, so later changes to
// the environment have no effect, while SetCurrentLanguage replaces it for the lookups that
// follow. A lookup scans the chosen table from its start and returns the first entry with the
// wanted number.
constexpr int kUnset = -1;
std::atomic<int> g_nLanguage{kUnset};

// A variable that is set but empty counts as unset, so the search moves on to the next one.
const char* NonEmptyEnv(const char* szName) {
    const char* szValue = std::getenv(szName);
    return szValue != nullptr && *szValue != '\0' ? szValue : nullptr;
}

// The C locale asks for untranslated texts, and like gettext we then ignore LANGUAGE.
bool IsCLocale(std::string_view locale) {
    return locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

Language LanguageFromName(std::string_view name) {
    // Matching the prefix accepts "de", "de_DE" and "de_DE.UTF-8" alike; case matters.
    if (name.starts_with("de")) {
        return Language::German;
    }
    if (name.starts_with("ja")) {
        return Language::Japanese;
    }
    return Language::English;
}

std::span<const CatalogEntry> TableFor(Language language) {
    switch (language) {
        case Language::German:
            return GermanCatalog();
        case Language::Japanese:
            return JapaneseCatalog();
        case Language::English:
            break;
    }
    return EnglishCatalog();
}

}  // namespace

Language LanguageFromEnvironment() {
    const char* szLocale = NonEmptyEnv("LC_ALL");
    if (szLocale == nullptr) {
        szLocale = NonEmptyEnv("LC_MESSAGES");
    }
    if (szLocale == nullptr) {
        szLocale = NonEmptyEnv("LANG");
    }
    if (szLocale == nullptr || IsCLocale(szLocale)) {
        return Language::English;
    }
    // LANGUAGE is consulted only after a locale other than C was found. With LANG=ja_JP and
    // LANGUAGE=":de:en" the result is German. The first non-empty entry decides even when it names
    // no supported language: "fr:de" gives English.
    if (const char* szList = NonEmptyEnv("LANGUAGE")) {
        // The first entry of the colon-separated list; empty entries do not count.
        std::string_view list(szList);
        while (!list.empty()) {
            const std::size_t nEnd = list.find(':');
            const std::string_view entry = list.substr(0, nEnd);
            if (!entry.empty()) {
                return LanguageFromName(entry);
            }
            list = nEnd == std::string_view::npos ? std::string_view() : list.substr(nEnd + 1);
        }
    }
    return LanguageFromName(szLocale);
}

Language CurrentLanguage() {
    int nLanguage = g_nLanguage.load();
    // The marker -1 lies outside the enumerators' values 0 to 2, so it cannot be taken for a
    // language.
    if (nLanguage == kUnset) {
        nLanguage = static_cast<int>(LanguageFromEnvironment());
        g_nLanguage.store(nLanguage);
    }
    return static_cast<Language>(nLanguage);
}

void SetCurrentLanguage(Language language) {
    g_nLanguage.store(static_cast<int>(language));
}

std::string_view CatalogText(int nId) {
    return CatalogText(nId, CurrentLanguage());
}

std::string_view CatalogText(int nId, Language language) {
    for (const CatalogEntry& entry : TableFor(language)) {
        if (entry.nId == nId) {
            return entry.text;
        }
    }
    return {};
}

std::size_t LoadText(int nId, char* pBuffer, std::size_t nSize) {
    return CopyToBuffer(pBuffer, nSize, CatalogText(nId));
}
