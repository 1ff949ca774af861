#include "vob/json/write.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vob::json {

namespace {

// Does the word hold a quote, a backslash or a control character?
inline bool word_needs_no_escape(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    // Bytes >= 0x80 can look like control characters to the subtraction; they are tested apart.
    const std::uint64_t ctrl = (w - ones * 0x20) & ~w & highs;
    return (has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\')) | ctrl) == 0;
}

inline bool needs_escape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// Moves p past the bytes that need no escape, stopping at the first that does (or at end).
inline const char* skip_plain(const char* p, const char* end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time: a quote, a backslash, or a byte whose unsigned minimum with 0x1F
    // is itself (a control character); bytes above 0x7F pass.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control_max = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_cmpeq_epi8(_mm_min_epu8(v, control_max), v));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (end - p >= 8 && word_needs_no_escape(p)) p += 8;
    while (p < end && !needs_escape(static_cast<unsigned char>(*p))) ++p;
    return p;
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
    p = skip_plain(p, end);
    if (p == end) {
        // Nothing to escape (keys and most texts): the quoted text in one append.
        // (The size is not taken from the callback's argument: libstdc++ 12 hands it the grown
        // capacity instead of the size asked for.)
        const std::size_t at = out.size();
        const std::size_t size = at + text.size() + 2;
        out.resize_and_overwrite(size, [&](char* data, std::size_t) {
            data[at] = '"';
            if (!text.empty()) std::memcpy(data + at + 1, text.data(), text.size());
            data[size - 1] = '"';
            return size;
        });
        return;
    }
    out += '"';
    const char* run = text.data();
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        out.append(run, p);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
        }
        run = ++p;
        p = skip_plain(p, end);
    }
    out.append(run, end);
    out += '"';
}

void append_f64(std::string& out, double value) { append_float(out, value, 16, -5); }

void append_f32(std::string& out, float value) { append_float(out, value, 13, -6); }

void append_unsigned(std::string& out, std::uint64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void append_signed(std::string& out, std::int64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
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
