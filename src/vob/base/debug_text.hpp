// The debug form of texts, shared by every error and debug text that shows a text: the quoted form
// of a text, and the bound on the length of a whole text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vob::base {

// Appends `text` in double quotes: the quote and the backslash escaped with a backslash, NUL,
// tab, carriage return and line feed as \0 \t \r \n, every other control, non-printable or
// grapheme-extending (combining) character as \u{hex} (lower-case hexadecimal); everything else,
// non-ASCII included, stays as it is. A byte that starts no well-formed UTF-8 sequence shows as
// the replacement character U+FFFD.
void append_debug_quoted(std::string& out, std::string_view text);

// The same, as a new text.
std::string debug_quoted(std::string_view text);

// Texts shown to people (debug texts, error texts) are bounded, so that a large input cannot make
// a text of gigabytes: one longer than this is cut.
inline constexpr std::size_t debug_text_limit = std::size_t{1} << 20;

// Cuts a text longer than debug_text_limit to that length (back to the start of the character at
// the limit, so that UTF-8 stays whole) and appends " ... (debug text cut at 1048576 bytes)".
// A text within the limit stays as it is.
void bound_debug_text(std::string& text);

}  // namespace vob::base
