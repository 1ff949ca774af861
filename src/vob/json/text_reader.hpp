// The syntax layer of reading JSON text: a cursor over the bytes, the grammar's pieces and the
// error with its place. The typed readers (read.hpp) drive it; it builds no tree except for
// json::Value members and buffered unions.
//
// Places follow one rule: an error found on a byte the reader had only looked at counts that
// byte (column = index + 1), an error found after consuming counts the bytes consumed. Errors
// built by typed readers start without a place and are placed by the nearest enclosing value
// reader (`place_error`), after the bytes that value consumed: the column is that of the last
// byte read, the one at which the error was found (a closing quote, bracket or brace, or the last
// digit of a number).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vob/json/error.hpp"

namespace vob::json {
class Value;
}

namespace vob::json::detail {

struct Number {
    enum Kind : unsigned char { u64, i64, f64 };
    Kind kind = u64;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
};

// The syntax messages.
namespace syntax {
inline constexpr const char* eof_list = "EOF while parsing a list";
inline constexpr const char* eof_object = "EOF while parsing an object";
inline constexpr const char* eof_string = "EOF while parsing a string";
inline constexpr const char* eof_value = "EOF while parsing a value";
inline constexpr const char* expected_colon = "expected `:`";
inline constexpr const char* expected_list_comma_or_end = "expected `,` or `]`";
inline constexpr const char* expected_object_comma_or_end = "expected `,` or `}`";
inline constexpr const char* expected_ident = "expected ident";
inline constexpr const char* expected_value = "expected value";
inline constexpr const char* invalid_escape = "invalid escape";
inline constexpr const char* invalid_number = "invalid number";
inline constexpr const char* number_out_of_range = "number out of range";
inline constexpr const char* invalid_unicode = "invalid unicode code point";
inline constexpr const char* control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr const char* key_must_be_a_string = "key must be a string";
inline constexpr const char* lone_leading_surrogate = "lone leading surrogate in hex escape";
inline constexpr const char* trailing_comma = "trailing comma";
inline constexpr const char* trailing_characters = "trailing characters";
inline constexpr const char* unexpected_end_of_hex_escape = "unexpected end of hex escape";
inline constexpr const char* recursion_limit = "recursion limit exceeded";
}  // namespace syntax

class TextReader {
public:
    // Open arrays and objects allowed at once.
    static constexpr int max_depth = 127;

    explicit TextReader(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    // ---- cursor
    [[gnu::always_inline]] int peek() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
    [[gnu::always_inline]] void eat() { ++p_; }
    // Moves past whitespace; returns the byte it stops at, or -1 at the end. Compact text has
    // no whitespace between tokens, and every byte above the space is not whitespace: that is
    // the first check, before the loop.
    [[gnu::always_inline]] int skip_ws() {
        if (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c > ' ') return c;
        }
        return skip_ws_loop();
    }

    // ---- errors; every fail* returns false so that `return r.fail(...)` reads naturally
    bool failed() const { return failed_; }
    bool error_placed() const { return placed_; }
    Error take_error() { return std::move(error_); }
    // Found after consuming: the place counts the bytes consumed.
    bool fail(const char* message) { return fail_at(message, offset()); }
    // Found on the byte looked at: the place counts it too.
    bool fail_peek(const char* message) { return fail_at(message, peek_offset()); }
    // A typed error without a place yet.
    bool fail_unplaced(std::string message);
    // Gives a typed error its place: the last byte consumed.
    void place_error();

    // ---- grammar pieces (each returns false on error)
    // At a key's opening quote: consumes "<key>" and returns true when the text holds exactly
    // that key (which must need no escapes), else moves nothing.
    [[gnu::always_inline]] bool match_key(std::string_view key) {
        const std::size_t n = key.size();
        if (static_cast<std::size_t>(end_ - p_) < n + 2 || p_[n + 1] != '"') return false;
        if (!same_bytes(p_ + 1, key.data(), n)) return false;
        p_ += n + 2;
        return true;
    }
    // Before a member in field order, `quoted` being `"key":` (a key that needs no escapes):
    // consumes the member's separator (unless `first`), key and colon when they stand as the
    // compact writer writes them or with one space after the comma, else moves nothing.
    [[gnu::always_inline]] bool match_member(std::string_view quoted, bool first) {
        const char* q = p_;
        if (!first) {
            if (q == end_ || *q != ',') return false;
            ++q;
            if (q < end_ && *q == ' ') ++q;
        }
        const std::size_t n = quoted.size();
        if (static_cast<std::size_t>(end_ - q) < n || !same_bytes(q, quoted.data(), n)) return false;
        p_ = q + n;
        return true;
    }
    // After the first letter was eaten: the rest of null / true / false.
    [[gnu::always_inline]] bool parse_ident(const char* rest);
    // After the opening quote was eaten. `out` stays valid until the next string is read.
    [[gnu::always_inline]] bool parse_string(std::string_view& out);
    // After the opening quote was eaten: the string read into `out`, replacing what it held.
    [[gnu::always_inline]] bool parse_string_into(std::string& out);
    // At '-' or a digit.
    bool parse_number(Number& out);
    // Skips one value of any depth without recursing and without counting its depth.
    bool ignore_value();
    // The reader's invalid-type error for the value ahead, expecting `expected`: consumes a
    // scalar to name it; always returns false.
    bool peek_invalid_type(std::string_view expected);
    // Before eating '[' or '{': one more level open.
    [[gnu::always_inline]] bool enter() {
        if (--depth_left_ == 0) {
            ++depth_left_;
            return fail_peek(syntax::recursion_limit);
        }
        return true;
    }
    [[gnu::always_inline]] void leave() { ++depth_left_; }
    // Between elements: 1 another element follows, 0 the list ends (at ']'), -1 error.
    int has_next_element(bool& first);
    // Between members: 1 another key follows (at its '"'), 0 the object ends (at '}'), -1 error.
    int has_next_key(bool& first);
    bool object_colon();
    // After the elements / members a reader wanted. `quiet` runs the same steps for an error
    // that still needs its place, without replacing that error.
    bool end_seq(bool quiet = false);
    bool end_map(bool quiet = false);
    // Lists of one element type mostly have like lengths within a document: the length of the
    // last list of the type keyed by `key` read here (0 when none was), capped at `cap`, sizes
    // the next one. The last few types read are remembered.
    std::size_t list_length_hint(const void* key, std::size_t cap) const {
        for (const Hint& h : hints_) {
            if (h.key == key) return h.length < cap ? h.length : cap;
        }
        return 0;
    }
    void note_list_length(const void* key, std::size_t length);
    // Reads any value into a json::Value.
    bool read_value(Value& out);
    // After the document's value: only whitespace may follow.
    bool finish();

private:
    // Whether the n bytes at a and at b are the same, a word at a time (keys are short).
    [[gnu::always_inline]] static bool same_bytes(const char* a, const char* b, std::size_t n) {
        if (n >= 8) {
            for (; n > 8; n -= 8, a += 8, b += 8) {
                if (load<std::uint64_t>(a) != load<std::uint64_t>(b)) return false;
            }
            // The last eight bytes, overlapping those compared already.
            return load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
        }
        if (n >= 4) return load<std::uint32_t>(a) == load<std::uint32_t>(b) &&
                           load<std::uint32_t>(a + n - 4) == load<std::uint32_t>(b + n - 4);
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    // Copies n < 16 bytes, in at most two overlapping moves of one width.
    [[gnu::always_inline]] static void copy_short(char* to, const char* from, std::size_t n) {
        if (n >= 8) {
            store(to, load<std::uint64_t>(from));
            store(to + n - 8, load<std::uint64_t>(from + n - 8));
        } else if (n >= 4) {
            store(to, load<std::uint32_t>(from));
            store(to + n - 4, load<std::uint32_t>(from + n - 4));
        } else if (n >= 2) {
            store(to, load<std::uint16_t>(from));
            store(to + n - 2, load<std::uint16_t>(from + n - 2));
        } else if (n == 1) {
            *to = *from;
        }
    }
    template <class Word>
    static void store(char* p, Word w) {
        std::memcpy(p, &w, sizeof w);
    }
    template <class Word>
    static Word load(const char* p) {
        Word w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }

    int skip_ws_loop() {
        while (p_ < end_) {
            const char c = *p_;
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
            ++p_;
        }
        return -1;
    }

    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    std::size_t peek_offset() const { return p_ < end_ ? offset() + 1 : offset(); }
    bool fail_at(const char* message, std::size_t index);
    void set_place(std::size_t index);
    // At the byte after an opening quote: the length of the string when it closes within the
    // next sixteen bytes and holds nothing to look at closer (no escape, control character or
    // byte above 0x7F), else -1.
    [[gnu::always_inline]] int short_plain_string() const;
    // The slow paths and failures of the inline pieces.
    bool parse_string_scanning(std::string_view& out);
    bool parse_string_into_scanning(std::string& out);
    bool parse_string_into_slowly(std::string& out);
    bool ident_failed(const char* rest);
    int next_element_failed(int c);
    int element_after_comma_failed(int d);
    int next_key_failed(bool first, int c);
    int key_after_comma_failed(int d);
    bool end_seq_failed(bool quiet);
    bool end_map_failed(bool quiet);
    bool skip_number(bool converting, Number* out);
    bool ignore_string();
    bool parse_escape(std::string& into);
    bool decode_hex4(unsigned& out);

    struct Hint {
        const void* key = nullptr;
        std::size_t length = 0;
    };

    const char* begin_;
    const char* p_;
    const char* end_;
    int depth_left_ = max_depth + 1;
    bool failed_ = false;
    bool placed_ = false;
    Error error_;
    std::string scratch_;
    Hint hints_[8];
    std::size_t next_hint_ = 0;  // the slot a new type takes
};


// ---- the pieces on the hot path, inline; each failure is left to an out-of-line function that
// looks at the same bytes again

inline bool TextReader::parse_ident(const char* rest) {
    const std::size_t n = std::char_traits<char>::length(rest);
    if (static_cast<std::size_t>(end_ - p_) >= n && std::memcmp(p_, rest, n) == 0) {
        p_ += n;
        return true;
    }
    return ident_failed(rest);
}

inline int TextReader::short_plain_string() const {
#if defined(__SSE2__)
    // Most strings are short: when the first of the next sixteen bytes that is a quote, a
    // backslash, a control character or above 0x7F (these compare below the space as signed
    // bytes) is the closing quote, the string is those bytes as they stand.
    if (end_ - p_ >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
            _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) {
            const int n = __builtin_ctz(mask);
            if (p_[n] == '"') return n;
        }
    }
#endif
    return -1;
}

inline bool TextReader::parse_string(std::string_view& out) {
    if (const int n = short_plain_string(); n >= 0) {
        out = std::string_view(p_, static_cast<std::size_t>(n));
        p_ += n + 1;
        return true;
    }
    return parse_string_scanning(out);
}

inline bool TextReader::parse_string_into(std::string& out) {
    // A string found whole in the next sixteen bytes is at most fifteen bytes long, which every
    // std::string holds without allocating: it is copied a word at a time, not through memcpy.
    if (const int n = short_plain_string(); n >= 0) {
        const char* from = p_;
        out.resize_and_overwrite(static_cast<std::size_t>(n), [from](char* to, std::size_t k) {
            copy_short(to, from, k);
            return k;
        });
        p_ += n + 1;
        return true;
    }
    return parse_string_into_scanning(out);
}

inline int TextReader::has_next_element(bool& first) {
    const int c = skip_ws();
    if (c == ',' && !first) {
        eat();
        const int d = skip_ws();
        if (d >= 0 && d != ']') return 1;
        return element_after_comma_failed(d);
    }
    if (c == ']') return 0;
    if (first && c >= 0) {
        first = false;
        return 1;
    }
    return next_element_failed(c);
}

inline int TextReader::has_next_key(bool& first) {
    const int c = skip_ws();
    if (c == ',' && !first) {
        eat();
        const int d = skip_ws();
        if (d == '"') return 1;
        return key_after_comma_failed(d);
    }
    if (c == '"' && first) {
        first = false;
        return 1;
    }
    if (c == '}') return 0;
    return next_key_failed(first, c);
}

inline bool TextReader::object_colon() {
    const int c = skip_ws();
    if (c == ':') {
        eat();
        return true;
    }
    return fail_peek(c < 0 ? syntax::eof_object : syntax::expected_colon);
}

inline bool TextReader::end_seq(bool quiet) {
    if (skip_ws() == ']') {
        eat();
        return true;
    }
    return end_seq_failed(quiet);
}

inline bool TextReader::end_map(bool quiet) {
    if (skip_ws() == '}') {
        eat();
        return true;
    }
    return end_map_failed(quiet);
}

}  // namespace vob::json::detail
