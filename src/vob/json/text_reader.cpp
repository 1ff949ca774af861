#include "vob/json/text_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vob/json/messages.hpp"
#include "vob/json/value.hpp"

namespace vob::json::detail {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes the UTF-8 form of `cp` at o (one to four bytes); returns the end of what it wrote.
char* put_utf8(char* o, unsigned cp) {
    if (cp < 0x80) {
        *o++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *o++ = static_cast<char>(0xC0 | (cp >> 6));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (cp >> 12));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | (cp >> 18));
        *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return o;
}

void append_utf8(std::string& out, unsigned cp) {
    char bytes[4];
    out.append(bytes, put_utf8(bytes, cp));
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (end - p <= n) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= n; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += n + 1;
    }
    return true;
}

// Moves p to the first byte at or after it that is a quote, a backslash or a control character,
// or to end; sets `non_ascii` when it passes or stops at a byte above 0x7F.
inline const char* scan_string(const char* p, const char* end, bool& non_ascii) {
    for (;;) {
#if defined(__SSE2__)
        // Sixteen bytes at a time; bytes above 0x7F compare below 0x20 as signed bytes, so they
        // stop the fast path too and are looked at one by one.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                             _mm_cmplt_epi8(v, space));
            const int mask = _mm_movemask_epi8(hit);
            if (mask == 0) {
                p += 16;
                continue;
            }
            p += __builtin_ctz(static_cast<unsigned>(mask));
            break;
        }
#endif
        if (p == end) return p;
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20) return p;
        if (c >= 0x80) non_ascii = true;
        ++p;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Errors

void TextReader::set_place(std::size_t index) {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (begin_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    error_.line = line;
    error_.column = index - line_start;
}

bool TextReader::fail_at(const char* message, std::size_t index) {
    failed_ = true;
    placed_ = true;
    error_.message = message;
    set_place(index);
    return false;
}

bool TextReader::fail_unplaced(std::string message) {
    failed_ = true;
    placed_ = false;
    error_.message = std::move(message);
    error_.line = 0;
    error_.column = 0;
    return false;
}

void TextReader::place_error() {
    if (failed_ && !placed_) {
        placed_ = true;
        set_place(offset());
    }
}

// ---------------------------------------------------------------------------------------------
// Literals and strings

bool TextReader::decode_hex4(unsigned& out) {
    if (end_ - p_ < 4) {
        p_ = end_;
        return fail(syntax::eof_string);
    }
    unsigned n = 0;
    for (int i = 0; i < 4; ++i) {
        const int v = hex_value(*p_++);
        if (v < 0) return fail(syntax::invalid_escape);
        n = (n << 4) | static_cast<unsigned>(v);
    }
    out = n;
    return true;
}

bool TextReader::parse_escape(std::string& into) {
    if (p_ == end_) return fail(syntax::eof_string);
    switch (*p_++) {
        case '"': into += '"'; return true;
        case '\\': into += '\\'; return true;
        case '/': into += '/'; return true;
        case 'b': into += '\b'; return true;
        case 'f': into += '\f'; return true;
        case 'n': into += '\n'; return true;
        case 'r': into += '\r'; return true;
        case 't': into += '\t'; return true;
        case 'u': break;
        default: return fail(syntax::invalid_escape);
    }
    unsigned n = 0;
    if (!decode_hex4(n)) return false;
    if (n >= 0xDC00 && n <= 0xDFFF) return fail(syntax::lone_leading_surrogate);
    if (n >= 0xD800 && n <= 0xDBFF) {
        // A leading surrogate must be followed by the escape of a trailing one.
        if (p_ == end_) return fail(syntax::eof_string);
        if (*p_++ != '\\') return fail(syntax::unexpected_end_of_hex_escape);
        if (p_ == end_) return fail(syntax::eof_string);
        if (*p_++ != 'u') return fail(syntax::unexpected_end_of_hex_escape);
        unsigned n2 = 0;
        if (!decode_hex4(n2)) return false;
        if (n2 < 0xDC00 || n2 > 0xDFFF) return fail(syntax::lone_leading_surrogate);
        n = (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000;
    }
    append_utf8(into, n);
    return true;
}

bool TextReader::parse_string_scanning(std::string_view& out) {
    const char* start = p_;
    bool copied = false;
    bool non_ascii = false;
    for (;;) {
        p_ = scan_string(p_, end_, non_ascii);
        if (p_ == end_) return fail(syntax::eof_string);
        const char c = *p_;
        if (c == '"') {
            if (copied) {
                scratch_.append(start, p_);
                out = scratch_;
            } else {
                out = std::string_view(start, static_cast<std::size_t>(p_ - start));
            }
            ++p_;
            if (non_ascii && !valid_utf8(out)) return fail(syntax::invalid_unicode);
            return true;
        }
        if (c == '\\') {
            if (!copied) {
                scratch_.clear();
                copied = true;
            }
            scratch_.append(start, p_);
            ++p_;
            if (!parse_escape(scratch_)) return false;
            start = p_;
            continue;
        }
        ++p_;
        return fail(syntax::control_character);
    }
}

namespace {

// The four hex digits at p as a number, or -1.
int hex4(const char* p) {
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const int v = hex_value(p[i]);
        if (v < 0) return -1;
        n = (n << 4) | v;
    }
    return n;
}

// Decodes the string body [s, end), in which every backslash is followed by at least one byte,
// into o (room for end - s bytes: no escape decodes longer than it is written). Returns the end
// of what it wrote, or nullptr at an escape that does not decode (its error is left to the full
// rules).
char* decode_body(const char* s, const char* end, char* o) {
    for (;;) {
        const void* found = std::memchr(s, '\\', static_cast<std::size_t>(end - s));
        const char* b = found ? static_cast<const char*>(found) : end;
        std::memcpy(o, s, static_cast<std::size_t>(b - s));
        o += b - s;
        if (b == end) return o;
        s = b + 2;
        switch (b[1]) {
            case '"': *o++ = '"'; break;
            case '\\': *o++ = '\\'; break;
            case '/': *o++ = '/'; break;
            case 'b': *o++ = '\b'; break;
            case 'f': *o++ = '\f'; break;
            case 'n': *o++ = '\n'; break;
            case 'r': *o++ = '\r'; break;
            case 't': *o++ = '\t'; break;
            case 'u': {
                const int n = end - s >= 4 ? hex4(s) : -1;
                if (n < 0 || (n >= 0xDC00 && n <= 0xDFFF)) return nullptr;
                s += 4;
                unsigned cp = static_cast<unsigned>(n);
                if (n >= 0xD800 && n <= 0xDBFF) {
                    // A leading surrogate must be followed by the escape of a trailing one.
                    const int n2 = end - s >= 6 && s[0] == '\\' && s[1] == 'u' ? hex4(s + 2) : -1;
                    if (n2 < 0xDC00 || n2 > 0xDFFF) return nullptr;
                    s += 6;
                    cp = ((cp - 0xD800) << 10 | static_cast<unsigned>(n2 - 0xDC00)) + 0x10000;
                }
                o = put_utf8(o, cp);
                break;
            }
            default: return nullptr;
        }
    }
}

}  // namespace

// Finds the closing quote first, stepping over each escape, then writes the string into `out`
// in one go: no allocation but the member's own, no copy through scratch_. Anything that is an
// error (the end of the text, a control character, an escape that does not decode) is read
// again from the opening quote by parse_string_scanning, which has every message and place.
bool TextReader::parse_string_into_scanning(std::string& out) {
    const char* const body = p_;
    const char* q = p_;
    bool non_ascii = false;
    bool escaped = false;
    for (;;) {
        q = scan_string(q, end_, non_ascii);
        if (q == end_ || static_cast<unsigned char>(*q) < 0x20) return parse_string_into_slowly(out);
        if (*q == '"') break;
        if (end_ - q < 2) return parse_string_into_slowly(out);
        escaped = true;
        q += 2;
    }
    const auto raw = static_cast<std::size_t>(q - body);
    bool decoded = true;
    out.resize_and_overwrite(raw, [&](char* to, std::size_t) {
        if (!escaped) {
            std::memcpy(to, body, raw);
            return raw;
        }
        const char* e = decode_body(body, q, to);
        decoded = e != nullptr;
        return decoded ? static_cast<std::size_t>(e - to) : std::size_t{0};
    });
    if (!decoded) return parse_string_into_slowly(out);
    p_ = q + 1;
    if (non_ascii && !valid_utf8(out)) return fail(syntax::invalid_unicode);
    return true;
}

bool TextReader::parse_string_into_slowly(std::string& out) {
    std::string_view s;
    if (!parse_string_scanning(s)) return false;
    out.assign(s);
    return true;
}

bool TextReader::ignore_string() {
    bool non_ascii = false;  // skipped text is not checked for UTF-8
    for (;;) {
        p_ = scan_string(p_, end_, non_ascii);
        if (p_ == end_) return fail(syntax::eof_string);
        const char c = *p_;
        if (c == '"') {
            ++p_;
            return true;
        }
        if (c != '\\') return fail(syntax::control_character);
        ++p_;
        if (p_ == end_) return fail(syntax::eof_string);
        switch (*p_++) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
            case 'u': {
                // Skipped text is not interpreted: any four hex digits do.
                unsigned ignored = 0;
                if (!decode_hex4(ignored)) return false;
                break;
            }
            default: return fail(syntax::invalid_escape);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Numbers

namespace {

bool is_digit_byte(int c) { return c >= '0' && c <= '9'; }

// An integer of magnitude v, read without overflow.
void set_integer(Number& out, bool negative, std::uint64_t v) {
    constexpr std::uint64_t min_magnitude = std::uint64_t{1} << 63;
    if (!negative) {
        out.kind = Number::u64;
        out.u = v;
    } else if (v == 0) {
        out.kind = Number::f64;  // -0 is a float
        out.f = -0.0;
    } else if (v <= min_magnitude) {
        out.kind = Number::i64;
        out.i = v == min_magnitude ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(v);
    } else {
        out.kind = Number::f64;
        out.f = -static_cast<double>(v);
    }
}

// digits * 10^scale where digits is at most 2^53 and scale within 22 of zero: both are exact in
// a double, so one multiplication or division rounds correctly, as from_chars would.
void set_exact_float(Number& out, bool negative, std::uint64_t digits, int scale) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double d = static_cast<double>(digits);
    d = scale < 0 ? d / powers[-scale] : d * powers[scale];
    out.kind = Number::f64;
    out.f = negative ? -d : d;
}

// An exponent is read up to this size and taken as this size beyond: no text holds enough digits
// to bring a number with a larger exponent back within the range of a double, and a number's
// digit count plus its exponent stays far from overflow.
constexpr std::int64_t exponent_cap = std::int64_t{1} << 60;

// A number that is not zero lies in [10^(power - 1), 10^power): a double holds none with a power
// above 310 (the largest is below 1.8e308), and rounds every one with a power below -324 to zero
// (the smallest is above 4.9e-324).
constexpr std::int64_t largest_power = 310;
constexpr std::int64_t smallest_power = -324;

// The digits of a number (its integer digits, then those of its fraction) read as 0.d1d2d3... *
// 10^point, d1 the first digit that is not zero: where d1 is, and that power before the exponent.
struct LeadingDigit {
    const char* at = nullptr;  // none when every digit is zero
    bool in_integer = false;
    std::int64_t point = 0;
};
LeadingDigit leading_digit(const char* int_begin, const char* int_end, const char* frac_begin, const char* frac_end) {
    const auto not_zero = [](char d) { return d != '0'; };
    if (const char* at = std::find_if(int_begin, int_end, not_zero); at != int_end) return {at, true, int_end - at};
    if (const char* at = std::find_if(frac_begin, frac_end, not_zero); at != frac_end) return {at, false, -(at - frac_begin)};
    return {};
}

}  // namespace

// One pass over the usual numbers: digits are converted as they are scanned. Anything else (more
// than 19 digits, a float beyond the exact range, an exponent of more than three digits, any
// syntax error) is read again from its start by skip_number, which has every rule and message.
bool TextReader::parse_number(Number& out) {
    const char* start = p_;
    const char* p = p_;
    const bool negative = *p == '-';
    if (negative) ++p;
    const char* digits_begin = p;
    std::uint64_t v = 0;
    if (p < end_ && *p == '0') {
        ++p;
    } else {
        while (p < end_ && is_digit_byte(*p)) v = v * 10 + static_cast<std::uint64_t>(*p++ - '0');
    }
    const auto int_digits = p - digits_begin;
    const int c = p < end_ ? static_cast<unsigned char>(*p) : -1;
    if (int_digits > 0 && int_digits <= 19 && c != '.' && c != 'e' && c != 'E' && !is_digit_byte(c)) {
        p_ = p;
        set_integer(out, negative, v);
        return true;
    }
    if (int_digits > 0 && int_digits <= 19 && !is_digit_byte(c)) {
        int scale = 0;
        auto count = int_digits;
        if (c == '.') {
            ++p;
            const char* frac_begin = p;
            while (p < end_ && is_digit_byte(*p) && count < 19) {
                v = v * 10 + static_cast<std::uint64_t>(*p++ - '0');
                ++count;
            }
            scale = -static_cast<int>(p - frac_begin);
            if (p == frac_begin || (p < end_ && is_digit_byte(*p))) p = nullptr;
        }
        if (p && p < end_ && (*p == 'e' || *p == 'E')) {
            ++p;
            const bool exp_negative = p < end_ && *p == '-';
            if (p < end_ && (*p == '+' || *p == '-')) ++p;
            const char* exp_begin = p;
            int exponent = 0;
            while (p < end_ && is_digit_byte(*p) && p - exp_begin < 3) exponent = exponent * 10 + (*p++ - '0');
            if (p == exp_begin || (p < end_ && is_digit_byte(*p))) p = nullptr;
            scale += exp_negative ? -exponent : exponent;
        }
        if (p && v <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
            p_ = p;
            set_exact_float(out, negative, v, scale);
            return true;
        }
    }
    p_ = start;
    return skip_number(true, &out);
}

// Reads (converting) or skips a number at '-' or a digit. Skipping checks the same syntax but
// reports a missing digit as "invalid number" in every place.
bool TextReader::skip_number(bool converting, Number* out) {
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return fail(converting ? syntax::eof_value : syntax::invalid_number);
    const char* int_begin = p_;
    const char first = *p_++;
    if (first == '0') {
        if (p_ < end_ && is_digit(*p_)) return fail_peek(syntax::invalid_number);
    } else if (first >= '1' && first <= '9') {
        while (p_ < end_ && is_digit(*p_)) ++p_;
    } else {
        return fail(syntax::invalid_number);
    }
    const char* int_end = p_;
    const char* frac_begin = p_;
    const char* frac_end = p_;
    bool is_float = false;
    if (p_ < end_ && *p_ == '.') {
        ++p_;
        frac_begin = p_;
        while (p_ < end_ && is_digit(*p_)) ++p_;
        frac_end = p_;
        if (frac_begin == frac_end) {
            if (!converting || p_ < end_) return fail_peek(syntax::invalid_number);
            return fail_peek(syntax::eof_value);
        }
        is_float = true;
    }
    std::int64_t exponent = 0;
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        bool exp_negative = false;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) exp_negative = *p_++ == '-';
        if (p_ == end_) return fail(converting ? syntax::eof_value : syntax::invalid_number);
        if (!is_digit(*p_++)) return fail(syntax::invalid_number);
        exponent = p_[-1] - '0';
        constexpr std::int64_t int32_max = std::numeric_limits<std::int32_t>::max();
        while (p_ < end_ && is_digit(*p_)) {
            const int digit = *p_++ - '0';
            if (exponent > (exponent_cap - digit) / 10) {
                exponent = exponent_cap;
                continue;
            }
            const bool leaves_32_bits = exponent <= int32_max && exponent * 10 + digit > int32_max;
            exponent = exponent * 10 + digit;
            // A positive exponent that goes beyond 32 bits takes a number out of range from this
            // digit on, unless more than two billion zeros after the point bring it back.
            if (leaves_32_bits && converting && !exp_negative) {
                const LeadingDigit leading = leading_digit(int_begin, int_end, frac_begin, frac_end);
                if (leading.at && leading.point + exponent > largest_power) return fail(syntax::number_out_of_range);
            }
        }
        if (exp_negative) exponent = -exponent;
        is_float = true;
    }
    if (!converting) return true;

    if (!is_float) {
        std::uint64_t v = 0;
        // Nineteen digits never overflow: only longer runs check each step.
        bool overflow = false;
        const char* no_overflow_end = int_end - int_begin <= 19 ? int_end : int_begin;
        for (const char* q = int_begin; q < no_overflow_end; ++q) v = v * 10 + static_cast<std::uint64_t>(*q - '0');
        for (const char* q = no_overflow_end; q < int_end; ++q) {
            const auto d = static_cast<std::uint64_t>(*q - '0');
            if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
                overflow = true;
                break;
            }
            v = v * 10 + d;
        }
        if (!overflow) {
            set_integer(*out, negative, v);
            return true;
        }
    }
    // Up to 15 significant digits and a power of ten up to 22 are exact in a double, so one
    // multiplication or division rounds correctly; everything else goes through from_chars.
    if (exponent > -400 && exponent < 400) {
        std::uint64_t digits = 0;
        int count = 0;
        bool leading = true;
        for (const char* q = int_begin; q < int_end && count <= 15; ++q) {
            if (leading && *q == '0') continue;
            leading = false;
            digits = digits * 10 + static_cast<std::uint64_t>(*q - '0');
            ++count;
        }
        // The scale only falls from here: the fraction is left once it is below the exact range,
        // so that it stays within [-23, 400) however many zeros follow the point.
        int scale = static_cast<int>(exponent);
        for (const char* q = frac_begin; q < frac_end && count <= 15 && scale >= -22; ++q) {
            if (leading && *q == '0') {
                --scale;
                continue;
            }
            leading = false;
            digits = digits * 10 + static_cast<std::uint64_t>(*q - '0');
            ++count;
            --scale;
        }
        if (count <= 15 && scale >= -22 && scale <= 22) {
            set_exact_float(*out, negative, digits, scale);
            return true;
        }
    }
    // Everything else is rounded by from_chars, given "0.<digits>e<power>" for the value
    // 0.d1d2d3... * 10^power, d1 the first digit that is not zero. Digits beyond the 800th only
    // decide on which side of a halfway point between two doubles the value lies (such a point has
    // at most 767 significant digits), so they are kept as one nonzero digit after the 800th when
    // any is nonzero: the text stays short, and an exponent beyond what from_chars reads never
    // reaches it.
    const LeadingDigit leading = leading_digit(int_begin, int_end, frac_begin, frac_end);
    const std::int64_t power = leading.point + exponent;
    double d = 0;
    if (!leading.at || power < smallest_power) {
        d = negative ? -0.0 : 0.0;
    } else if (power > largest_power) {
        return fail(syntax::number_out_of_range);
    } else {
        constexpr std::size_t kept_digits = 800;
        char text[kept_digits + 16];
        char* w = text;
        if (negative) *w++ = '-';
        *w++ = '0';
        *w++ = '.';
        std::size_t kept = 0;
        bool dropped = false;  // a nonzero digit beyond the kept ones
        const auto take = [&](const char* from, const char* to) {
            for (; from < to && !dropped; ++from) {
                if (kept < kept_digits) {
                    *w++ = *from;
                    ++kept;
                } else {
                    dropped = *from != '0';
                }
            }
        };
        if (leading.in_integer) {
            take(leading.at, int_end);
            take(frac_begin, frac_end);
        } else {
            take(leading.at, frac_end);
        }
        if (dropped) *w++ = '1';
        *w++ = 'e';
        w = std::to_chars(w, std::end(text), power).ptr;
        const auto [ptr, ec] = std::from_chars(text, w, d);
        if (ec == std::errc::result_out_of_range) {
            // Overflow is an error; underflow reads as zero. The value is below 1 when the power
            // is not positive.
            if (power > 0) return fail(syntax::number_out_of_range);
            d = negative ? -0.0 : 0.0;
        } else if (ec != std::errc() || ptr != w) {
            return fail(syntax::invalid_number);
        }
    }
    out->kind = Number::f64;
    out->f = d;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Structure

void TextReader::note_list_length(const void* key, std::size_t length) {
    for (Hint& h : hints_) {
        if (h.key == key) {
            h.length = length;
            return;
        }
    }
    hints_[next_hint_] = {key, length};
    next_hint_ = (next_hint_ + 1) % std::size(hints_);
}

bool TextReader::end_seq_failed(bool quiet) {
    const int c = skip_ws();
    const char* message;
    if (c == ',') {
        eat();
        message = skip_ws() == ']' ? syntax::trailing_comma : syntax::trailing_characters;
    } else {
        message = c < 0 ? syntax::eof_list : syntax::trailing_characters;
    }
    return quiet ? false : fail_peek(message);
}

bool TextReader::end_map_failed(bool quiet) {
    const int c = skip_ws();
    const char* message = c == ','  ? syntax::trailing_comma
                          : c < 0   ? syntax::eof_object
                                    : syntax::trailing_characters;
    return quiet ? false : fail_peek(message);
}

bool TextReader::ident_failed(const char* rest) {
    for (; *rest; ++rest) {
        if (p_ == end_) return fail(syntax::eof_value);
        if (*p_++ != *rest) return fail(syntax::expected_ident);
    }
    return true;
}

// The failures of has_next_element and has_next_key, at the byte they stopped at (c, or d after
// a comma).
int TextReader::next_element_failed(int c) {
    fail_peek(c < 0 ? syntax::eof_list : syntax::expected_list_comma_or_end);
    return -1;
}

int TextReader::element_after_comma_failed(int d) {
    fail_peek(d == ']' ? syntax::trailing_comma : syntax::eof_value);
    return -1;
}

int TextReader::next_key_failed(bool first, int c) {
    fail_peek(c < 0    ? syntax::eof_object
              : first ? syntax::key_must_be_a_string
                      : syntax::expected_object_comma_or_end);
    return -1;
}

int TextReader::key_after_comma_failed(int d) {
    fail_peek(d == '}' ? syntax::trailing_comma : d < 0 ? syntax::eof_value : syntax::key_must_be_a_string);
    return -1;
}

bool TextReader::finish() {
    if (skip_ws() >= 0) return fail_peek(syntax::trailing_characters);
    return true;
}

bool TextReader::ignore_value() {
    std::string frames;  // the enclosing '[' / '{' below the current one
    char enclosing = 0;
    for (;;) {
        const int c = skip_ws();
        char opened = 0;
        switch (c) {
            case -1: return fail_peek(syntax::eof_value);
            case 'n': eat(); if (!parse_ident("ull")) return false; break;
            case 't': eat(); if (!parse_ident("rue")) return false; break;
            case 'f': eat(); if (!parse_ident("alse")) return false; break;
            case '-': case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                if (!skip_number(false, nullptr)) return false;
                break;
            case '"': eat(); if (!ignore_string()) return false; break;
            case '[': case '{':
                if (enclosing) frames += enclosing;
                enclosing = 0;
                eat();
                opened = static_cast<char>(c);
                break;
            default: return fail_peek(syntax::expected_value);
        }
        bool accept_comma;
        char frame;
        if (opened) {
            accept_comma = false;
            frame = opened;
        } else if (enclosing) {
            accept_comma = true;
            frame = enclosing;
            enclosing = 0;
        } else if (!frames.empty()) {
            accept_comma = true;
            frame = frames.back();
            frames.pop_back();
        } else {
            return true;
        }
        for (;;) {
            const int d = skip_ws();
            if (d == ',' && accept_comma) {
                eat();
                break;
            }
            if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
                eat();
                if (frames.empty()) return true;
                frame = frames.back();
                frames.pop_back();
                accept_comma = true;
                continue;
            }
            if (d < 0) return fail_peek(frame == '[' ? syntax::eof_list : syntax::eof_object);
            if (accept_comma) {
                return fail_peek(frame == '[' ? syntax::expected_list_comma_or_end
                                              : syntax::expected_object_comma_or_end);
            }
            break;
        }
        if (frame == '{') {
            const int k = skip_ws();
            if (k < 0) return fail_peek(syntax::eof_object);
            if (k != '"') return fail_peek(syntax::key_must_be_a_string);
            eat();
            if (!ignore_string()) return false;
            const int colon = skip_ws();
            if (colon < 0) return fail_peek(syntax::eof_object);
            if (colon != ':') return fail_peek(syntax::expected_colon);
            eat();
        }
        enclosing = frame;
    }
}

bool TextReader::peek_invalid_type(std::string_view expected) {
    std::string found;
    switch (peek()) {
        case 'n':
            eat();
            if (!parse_ident("ull")) return false;
            found = messages::found_null;
            break;
        case 't':
            eat();
            if (!parse_ident("rue")) return false;
            found = "boolean `true`";
            break;
        case 'f':
            eat();
            if (!parse_ident("alse")) return false;
            found = "boolean `false`";
            break;
        case '-': case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': {
            Number n;
            if (!parse_number(n)) return false;
            found = n.kind == Number::u64   ? messages::found_unsigned(n.u)
                    : n.kind == Number::i64 ? messages::found_signed(n.i)
                                            : messages::found_float(n.f);
            break;
        }
        case '"': {
            eat();
            std::string_view s;
            if (!parse_string(s)) return false;
            found = messages::found_string(s);
            break;
        }
        case '[': found = messages::found_sequence; break;
        case '{': found = messages::found_map; break;
        default: return fail_peek(syntax::expected_value);
    }
    fail_unplaced(messages::invalid_type(found, expected));
    place_error();
    return false;
}

bool TextReader::read_value(Value& out) {
    const int c = skip_ws();
    switch (c) {
        case -1: return fail_peek(syntax::eof_value);
        case 'n':
            eat();
            out = Value();
            return parse_ident("ull");
        case 't':
            eat();
            out = Value(true);
            return parse_ident("rue");
        case 'f':
            eat();
            out = Value(false);
            return parse_ident("alse");
        case '-': case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': {
            Number n;
            if (!parse_number(n)) return false;
            if (n.kind == Number::u64) out = Value(n.u);
            else if (n.kind == Number::i64) out = Value(n.i);
            else out = Value(n.f);
            return true;
        }
        case '"': {
            eat();
            std::string_view s;
            if (!parse_string(s)) return false;
            out = Value(std::string(s));
            return true;
        }
        case '[': {
            if (!enter()) return false;
            eat();
            Value::Array elements;
            bool first = true;
            for (;;) {
                const int h = has_next_element(first);
                if (h < 0) return false;
                if (h == 0) break;
                if (!read_value(elements.emplace_back())) return false;
            }
            leave();
            if (!end_seq()) return false;
            out = Value(std::move(elements));
            return true;
        }
        case '{': {
            if (!enter()) return false;
            eat();
            Value::Object members;
            bool first = true;
            for (;;) {
                const int h = has_next_key(first);
                if (h < 0) return false;
                if (h == 0) break;
                eat();
                std::string_view key;
                if (!parse_string(key)) return false;
                auto& member = members.emplace_back(std::string(key), Value());
                if (!object_colon() || !read_value(member.second)) return false;
            }
            leave();
            if (!end_map()) return false;
            out = Value(std::move(members));
            return true;
        }
        default: return fail_peek(syntax::expected_value);
    }
}

}  // namespace vob::json::detail
