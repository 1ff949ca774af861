#include "vob/json/write.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vob::json {

namespace {

// The bytes of the word w that are a quote, a backslash or a control character, each marked by
// its high bit. Only the lowest mark is sure to be exact (a subtraction's borrow can mark a byte
// above a marked one), which is all a search needs.
inline std::uint64_t escape_marks(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    // Bytes >= 0x80 can look like control characters to the subtraction; they are tested apart.
    const std::uint64_t ctrl = (w - ones * 0x20) & ~w & highs;
    return has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\')) | ctrl;
}

template <class Word>
inline Word load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The first byte needing an escape among the n < 16 bytes at p, or p + n: in at most two words,
// the second overlapping the first.
inline const char* skip_short_plain(const char* p, std::size_t n) {
    const char* const end = p + n;
    if (n >= 8) {
        if (const std::uint64_t m = escape_marks(load<std::uint64_t>(p))) return p + __builtin_ctzll(m) / 8;
        if (n == 8) return end;
        // The last eight bytes; those before p + 8 were found plain just now.
        const std::uint64_t m = escape_marks(load<std::uint64_t>(end - 8)) & (~std::uint64_t{0} << (8 * (16 - n)));
        return m ? end - 8 + __builtin_ctzll(m) / 8 : end;
    }
    if (n >= 4) {
        // The first four bytes and the last four, as one word (overlapping when n < 8).
        const std::uint64_t w = load<std::uint32_t>(p) | std::uint64_t{load<std::uint32_t>(end - 4)} << 32;
        const std::uint64_t m = escape_marks(w);
        if (m == 0) return end;
        const unsigned at = static_cast<unsigned>(__builtin_ctzll(m)) / 8;
        return at < 4 ? p + at : end - 4 + (at - 4);
    }
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20) return p;
    }
    return end;
}

// Moves p past the bytes that need no escape, stopping at the first that does (or at end).
inline const char* skip_plain(const char* p, const char* end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        // Sixteen bytes at a time: a quote, a backslash, or a byte whose unsigned minimum with
        // 0x1F is itself (a control character); bytes above 0x7F pass.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i control_max = _mm_set1_epi8(0x1F);
        const auto marks = [&](const char* at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                             _mm_cmpeq_epi8(_mm_min_epu8(v, control_max), v));
            return static_cast<unsigned>(_mm_movemask_epi8(hit));
        };
        while (end - p >= 16) {
            if (const unsigned mask = marks(p)) return p + __builtin_ctz(mask);
            p += 16;
        }
        if (p == end) return end;
        // The rest, in the sixteen bytes that end the text: those before p were found plain.
        const char* last = end - 16;
        const unsigned mask = marks(last) >> (p - last);
        return mask ? p + __builtin_ctz(mask) : end;
    }
#endif
    while (end - p >= 16) {
        if (const std::uint64_t m = escape_marks(load<std::uint64_t>(p))) return p + __builtin_ctzll(m) / 8;
        p += 8;
    }
    return skip_short_plain(p, static_cast<std::size_t>(end - p));
}

// Lays out the shortest round-trip digits of a finite, non-zero value. `limit` is 16 for
// doubles and 13 for floats (the largest decimal exponent still written without an exponent),
// `small` is -5 for doubles and -6 for floats.
template <class F>
void append_float(std::string& out, F value, int limit, int small) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (std::signbit(value)) out += '-';
    if (value == 0) {
        out += "0.0";
        return;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    // buf holds d[.ddd]e(+|-)XX
    char digits[32];
    int length = 0;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.') digits[length++] = *p;
    }
    int sci = 0;
    std::from_chars(p + 1 + (p[1] == '+'), res.ptr, sci);
    const int kk = sci + 1;   // 10^(kk-1) <= |x| < 10^kk
    const int k = kk - length;  // the value is digits * 10^k
    if (k >= 0 && kk <= limit) {
        out.append(digits, static_cast<std::size_t>(length));
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= limit) {
        out.append(digits, static_cast<std::size_t>(kk));
        out += '.';
        out.append(digits + kk, static_cast<std::size_t>(length - kk));
    } else if (kk > small && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out.append(digits, static_cast<std::size_t>(length));
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits + 1, static_cast<std::size_t>(length - 1));
        }
        out += 'e';
        char exp[16];
        const auto e = std::to_chars(exp, exp + sizeof exp, kk - 1);
        out.append(exp, e.ptr);
    }
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    const char* p = text.data();
    const char* end = p + text.size();
    // Most texts are keys, identifiers and names of a few bytes: such a text is looked at in one
    // or two words and copied the same way, inline.
    p = text.size() < 16 ? skip_short_plain(p, text.size()) : skip_plain(p, end);
    if (p == end) {
        // Nothing to escape (keys and most texts): the quoted text in one append.
        // (The size is not taken from the callback's argument: libstdc++ 12 hands it the grown
        // capacity instead of the size asked for.)
        const std::size_t at = out.size();
        const std::size_t size = at + text.size() + 2;
        out.resize_and_overwrite(size, [&](char* data, std::size_t) {
            data[at] = '"';
            detail::copy_bytes(data + at + 1, text.data(), text.size());
            data[size - 1] = '"';
            return size;
        });
        return;
    }
    out += '"';
    const char* run = text.data();
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        detail::append_bytes(out, run, static_cast<std::size_t>(p - run));
        switch (c) {
            case '"': detail::append_bytes(out, "\\\"", 2); break;
            case '\\': detail::append_bytes(out, "\\\\", 2); break;
            case '\b': detail::append_bytes(out, "\\b", 2); break;
            case '\f': detail::append_bytes(out, "\\f", 2); break;
            case '\n': detail::append_bytes(out, "\\n", 2); break;
            case '\r': detail::append_bytes(out, "\\r", 2); break;
            case '\t': detail::append_bytes(out, "\\t", 2); break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                detail::append_bytes(out, escaped, sizeof escaped);
            }
        }
        run = ++p;
        p = skip_plain(p, end);
    }
    detail::append_bytes(out, run, static_cast<std::size_t>(end - run));
    out += '"';
}

void append_f64(std::string& out, double value) { append_float(out, value, 16, -5); }

void append_f32(std::string& out, float value) { append_float(out, value, 13, -6); }

void append_unsigned(std::string& out, std::uint64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    detail::append_bytes(out, buf, static_cast<std::size_t>(r.ptr - buf));
}

void append_signed(std::string& out, std::int64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    detail::append_bytes(out, buf, static_cast<std::size_t>(r.ptr - buf));
}

void append_value(std::string& out, const Value& value) {
    switch (value.kind()) {
        case Value::Kind::null: out += "null"; return;
        case Value::Kind::boolean: out += *value.as_bool() ? "true" : "false"; return;
        case Value::Kind::unsigned_integer: append_unsigned(out, *value.as_unsigned()); return;
        case Value::Kind::signed_integer: append_signed(out, *value.as_signed()); return;
        case Value::Kind::floating: append_f64(out, *value.as_double()); return;
        case Value::Kind::string: append_string(out, *value.as_string()); return;
        case Value::Kind::array: {
            out += '[';
            bool first = true;
            for (const auto& e : *value.as_array()) {
                if (!first) out += ',';
                first = false;
                append_value(out, e);
            }
            out += ']';
            return;
        }
        case Value::Kind::object: {
            out += '{';
            bool first = true;
            for (const auto& [k, v] : *value.as_object()) {
                if (!first) out += ',';
                first = false;
                append_string(out, k);
                out += ':';
                append_value(out, v);
            }
            out += '}';
            return;
        }
    }
}

}  // namespace vob::json
