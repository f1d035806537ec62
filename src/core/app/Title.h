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

// The program's package version, dotted ("0.0.4.8").
std::string PackageVersion();

// What --version prints: "pellorin <package version>", then the title on the next line.
std::string VersionText();
