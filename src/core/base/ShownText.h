// SPDX-License-Identifier: MIT
// Names as they are shown to a person: a name from a package or an order file may hold control
// characters (line feeds, carriage returns, terminal escapes) that would otherwise start lines
// or rewrite what is on the screen. What goes to the reader keeps the name's own bytes.
#pragma once

#include <string>
#include <string_view>

// The text with every control character written out: "\n", "\r" and "\t" for those three,
// "\xHH" for the other C0 controls, DEL and stray bytes 0x80 to 0x9F, "\u00HH" for the C1
// controls U+0080 to U+009F. Everything else, other UTF-8 characters included, stays.
std::string EscapeControlCharacters(std::string_view strText);
