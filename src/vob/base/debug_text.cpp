#include "vob/base/debug_text.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vob::base {

namespace {

struct CodeRange {
    std::uint32_t first;
    std::uint32_t last;
};

#include "vob/base/unicode_tables.inc"

// upper_bound finds the first range starting above cp, so cp is covered only if the range before
// it reaches cp; with {0x300, 0x36F}, cp 0x301 lands past it and 0x301 <= 0x36F holds.
template <std::size_t N>
bool in_ranges(const CodeRange (&table)[N], std::uint32_t cp) {
    const auto* it = std::upper_bound(std::begin(table), std::end(table), cp,
                                      [](std::uint32_t c, const CodeRange& r) { return c < r.first; });
    return it != std::begin(table) && cp <= (it - 1)->last;
}

// Controls below 0x20 are never printable and ASCII up to 0x7E always is; only code points from
// DEL on consult the not_printable table.
bool is_printable(std::uint32_t cp) {
    if (cp < 0x20) return false;
    if (cp < 0x7F) return true;
    return !in_ranges(not_printable, cp);
}

// Decodes one UTF-8 sequence at s[i]; a byte that starts no well-formed sequence decodes as
// U+FFFD on its own.
std::uint32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        n = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 3;
        cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The n continuation bytes sit at i+1 to i+n, so i + n must be a valid index; a truncated
    // sequence advances one byte and the bytes after the lead are read afresh.
    if (i + n >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k <= n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte becomes U+FFFD; the offending byte is decoded on its own by the next
        // call.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += n + 1;
    return cp;
}

void append_unicode_escape(std::string& out, std::uint32_t cp) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u{";
    bool started = false;
    for (int shift = 20; shift >= 0; shift -= 4) {
        const unsigned d = (cp >> shift) & 0xF;
        if (d != 0 || started || shift == 0) {
            out += hex[d];
            started = true;
        }
    }
    out += '}';
}

}  // namespace

void append_debug_quoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Printable ASCII other than the two escaped characters, the common case, as it is.
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const std::size_t start = i;
        const std::uint32_t cp = next_code_point(text, i);
        switch (cp) {
            case 0: out += "\\0"; continue;
            case '\t': out += "\\t"; continue;
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            case '\\': out += "\\\\"; continue;
            case '"': out += "\\\""; continue;
            default: break;
        }
        if (in_ranges(grapheme_extend, cp) || !is_printable(cp)) {
            append_unicode_escape(out, cp);
        } else if (cp == 0xFFFD && i - start == 1) {
            out += "\xEF\xBF\xBD";  // a byte that is not UTF-8: the replacement character
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    out += '"';
}

std::string debug_quoted(std::string_view text) {
    std::string out;
    // Two extra bytes for the quotes; escapes may still make the string grow.
    out.reserve(text.size() + 2);
    append_debug_quoted(out, text);
    return out;
}

void bound_debug_text(std::string& text) {
    if (text.size() <= debug_text_limit) return;
    std::size_t size = debug_text_limit;
    // Not inside a UTF-8 sequence: back to the first byte of the character at the limit.
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    text.resize(size);
    text += " ... (debug text cut at ";
    text += std::to_string(debug_text_limit);
    text += " bytes)";
}

}  // namespace vob::base
