// SPDX-License-Identifier: MIT
// File kinds by extension: the text from the last '.' of a file name, compared byte by byte and
// case-sensitively.
#pragma once

#include <string_view>

// The extension of a file name including its dot; empty when the name has no '.'.
std::string_view FileExtension(std::string_view strName);

// Whether strName begins with strPrefix, ignoring ASCII case. Package kinds and one firmware
// plan are told apart by the first seven characters of a name this way.
bool StartsWithNoCase(std::string_view strName, std::string_view strPrefix);

// Whether the two names are equal, ignoring ASCII case (names in packages made on systems whose
// file names ignore case).
bool EqualsNoCase(std::string_view strA, std::string_view strB);

// Whether strA sorts before strB with ASCII letters folded to upper case (so "_c" sorts after
// "B", as the platform lists folders); names equal that way sort by their bytes, so the order is
// total.
bool LessNoCase(std::string_view strA, std::string_view strB);

// Whether strName ends with strSuffix, ignoring ASCII case.
bool EndsWithNoCase(std::string_view strName, std::string_view strSuffix);

// Whether the path names a zip package: the file's own name (after the last '/') ends in
// ".zip", letter case aside. A folder named "….zip" on the way to a file does not count.
bool IsZipPackagePath(std::string_view strPath);
