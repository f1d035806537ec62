// SPDX-License-Identifier: MIT
// The terminal front end's own words, from the catalogue in the user's language.
#pragma once

#include <string_view>

#include "core/base/Catalogue.h"

enum class FrontTextId : int {
    Current = 300,
    Overall = 301,
    Downloaded = 302,
    ReaderMayBeBusy = 303,
    Cancelling = 304,
    AlreadyInstalled = 320,
};

inline std::string_view FrontText(FrontTextId eId) {
    return CatalogText(static_cast<int>(eId));
}
