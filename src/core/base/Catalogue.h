// SPDX-License-Identifier: MIT
// The program's own texts by number (IDs 1-11, 12-37, 50-61, 70-81) in German, English and
// Japanese. The language follows the user's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
#pragma once

#include <cstddef>
#include <string_view>

enum class Language { English, German, Japanese };

// The language the environment asks for: de* German, ja* Japanese, anything else English.
Language LanguageFromEnvironment();
// The language texts are served in; from the environment until set.
Language CurrentLanguage();
void SetCurrentLanguage(Language language);

// The text of nId in the current language; empty for an unknown ID.
std::string_view CatalogText(int nId);
std::string_view CatalogText(int nId, Language language);

// Copies text nId into pBuffer, at most nSize - 1 bytes, always terminated. Returns the length.
std::size_t LoadText(int nId, char* pBuffer, std::size_t nSize);
