// SPDX-License-Identifier: MIT
// The per-language tables behind the catalogue; one source file per language for translators.
#pragma once

#include <span>
#include <string_view>

struct CatalogEntry {
    int nId;
    std::string_view text;
};

std::span<const CatalogEntry> EnglishCatalog();
std::span<const CatalogEntry> GermanCatalog();
std::span<const CatalogEntry> JapaneseCatalog();
