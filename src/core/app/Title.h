// SPDX-License-Identifier: MIT
// The window title: product name, "Version" and a four-digit tag from the program's version.
#pragma once

#include <string>
#include <string_view>

// From a version of four one-digit parts written "a, b, c, d": "Pellorin - Version abcd" in
// the current language. Empty for a version of any other shape.
std::string TitleFromFileVersion(std::string_view fileVersion);
// The title from the version compiled into the program.
std::string ProgramTitle();
