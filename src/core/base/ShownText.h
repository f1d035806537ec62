// SPDX-License-Identifier: MIT
// Names and reader texts as they are shown to a person: a name from a package or an order file,
// or a reader's reply, may hold control characters (line feeds, carriage returns, terminal
// escapes) that would otherwise start lines or rewrite what is on the screen. What goes to the
// reader keeps its own bytes.
#pragma once

#include <string>
#include <string_view>

// The text with every control character written out: "\n", "\r" and "\t" for those three,
// "\xHH" for the other C0 controls, DEL and stray bytes 0x80 to 0x9F, "\u00HH" for the C1
// controls U+0080 to U+009F. Everything else, other UTF-8 characters included, stays.
std::string EscapeControlCharacters(std::string_view strText);

// Text that a reader sent (a reply's text): control characters as above, and every byte that is
// not part of a well-formed UTF-8 character written out as "\xHH" too, so what is shown is
// valid UTF-8 whatever came over the wire. Escaped text comes back unchanged. The result ends
// before the first character whose written form would pass nMaxLength bytes.
std::string EscapeReaderText(std::string_view strText, std::size_t nMaxLength = std::string::npos);
