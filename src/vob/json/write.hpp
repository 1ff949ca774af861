// Compact JSON writing, generic over the descriptions. Appends to one std::string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vob/json/describe.hpp"
#include "vob/json/quoted_names.hpp"
#include "vob/json/read.hpp"
#include "vob/json/value.hpp"

namespace vob::json {

namespace detail {

// Copies n bytes; up to sixteen in two moves of one width (overlapping when n is not a power of
// two) rather than through a call of memcpy.
[[gnu::always_inline]] inline void copy_bytes(char* to, const char* from, std::size_t n) {
    if (n > 16) {
        std::memcpy(to, from, n);
        return;
    }
    const auto move = [to, from, n]<class Word>(Word) {
        Word head;
        Word tail;
        std::memcpy(&head, from, sizeof head);
        std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
    };
    if (n >= 8) move(std::uint64_t{});
    else if (n >= 4) move(std::uint32_t{});
    else if (n >= 2) move(std::uint16_t{});
    else if (n == 1) *to = *from;
}

// Appends the n bytes at `from` to `out` without leaving the caller: one capacity check, the
// copy, the new length (std::string's own append is a call into the library, and its copy another
// into memcpy, for the few bytes of a key or a punctuation mark).
[[gnu::always_inline]] inline void append_bytes(std::string& out, const char* from, std::size_t n) {
    const std::size_t at = out.size();
    out.resize_and_overwrite(at + n, [at, from, n](char* data, std::size_t) {
        copy_bytes(data + at, from, n);
        return at + n;
    });
}

}  // namespace detail

// Number and text layouts of the writer, appended to `out`.
void append_string(std::string& out, std::string_view text);  // "..." with JSON escapes
void append_f64(std::string& out, double value);              // shortest round trip; null if not finite
void append_f32(std::string& out, float value);
void append_unsigned(std::string& out, std::uint64_t value);
void append_signed(std::string& out, std::int64_t value);
void append_value(std::string& out, const Value& value);

// The writer handed to custom descriptions: write values through `write(w, x)` or the methods.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void null() { raw("null"); }
    void boolean(bool b) { b ? raw("true") : raw("false"); }
    void string(std::string_view s) { append_string(out_, s); }
    void unsigned_integer(std::uint64_t u) { append_unsigned(out_, u); }
    void signed_integer(std::int64_t i) { append_signed(out_, i); }
    void f64(double d) { append_f64(out_, d); }
    void f32(float f) { append_f32(out_, f); }
    // Appends text that is already JSON (punctuation, or a value written elsewhere).
    void raw(std::string_view json) { detail::append_bytes(out_, json.data(), json.size()); }
    void raw(char c) { out_ += c; }
    std::string& buffer() { return out_; }

private:
    std::string& out_;
};

template <class T>
void write(Writer& w, const T& value);

namespace detail {

// The members of a record, each preceded by a comma unless it is the first one written;
// `first` says whether anything was written in this object before.
template <class T>
void write_members(Writer& w, const T& value, bool first) {
    using Keys = QuotedNames<&member_keys<T>, ','>;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (([&] {
             const auto& f = std::get<I>(description_of<T>.fields);
             const auto& m = value.*(f.member);
             if (f.omit(m)) return;
             w.raw(first ? Keys::without_lead(I) : Keys::with_lead(I));
             first = false;
             write(w, m);
         }()),
         ...);
    }(std::make_index_sequence<fields_in<T>>{});
}

template <class T>
void write_union(Writer& w, const T& value) {
    constexpr auto& d = description_of<T>;
    const auto& var = static_cast<const variant_of<T>&>(value);
    const std::size_t active = var.index();
    [&]<std::size_t... K>(std::index_sequence<K...>) {
            (([&] {
                 const auto& alt = std::get<K>(d.alternatives);
                 using A = std::remove_cvref_t<decltype(alt)>;
                 if (active != A::index) return;
                 const auto& content = std::get<A::index>(var);
                 // The content as it stands after the name (external, adjacent) or alone.
                 const auto write_content = [&] {
                     if constexpr (A::content == Content::empty_tuple) w.raw("[]");
                     else if constexpr (A::content == Content::newtype) write(w, content);
                     else w.null();
                 };
                 if constexpr (d.tagging == Tagging::external) {
                     if constexpr (A::content == Content::unit) {
                         w.string(alt.name);
                     } else {
                         w.raw(QuotedNames<&alternative_names<T>, '{'>::with_lead(K));
                         write_content();
                         w.raw('}');
                     }
                 } else if constexpr (d.tagging == Tagging::internal) {
                     w.raw('{');
                     w.string(d.tag);
                     w.raw(':');
                     w.string(alt.name);
                     if constexpr (A::content == Content::newtype) {
                         using C = std::remove_cvref_t<decltype(content)>;
                         if constexpr (is_record<C>) {
                             write_members(w, content, false);
                         } else {
                             static_assert(is_string_map<C>::value,
                                           "internally tagged content must be a record or a map");
                             for (const auto& [k, v] : content) {
                                 w.raw(',');
                                 w.string(k);
                                 w.raw(':');
                                 write(w, v);
                             }
                         }
                     }
                     w.raw('}');
                 } else if constexpr (d.tagging == Tagging::adjacent) {
                     w.raw('{');
                     w.string(d.tag);
                     w.raw(':');
                     w.string(alt.name);
                     if constexpr (A::content != Content::unit) {
                         w.raw(',');
                         w.string(d.content);
                         w.raw(':');
                         write_content();
                     }
                     w.raw('}');
                 } else {
                     (void)alt;  // only the other forms write its name
                     write_content();
                 }
             }()),
             ...);
    }(std::make_index_sequence<alternatives_in<T>>{});
}

}  // namespace detail

template <class T>
void write(Writer& w, const T& value) {
    using namespace detail;
    if constexpr (std::is_same_v<T, Value>) {
        append_value(w.buffer(), value);
    } else if constexpr (Described<T>) {
        constexpr int kind = kind_of<T>;
        if constexpr (kind == 1) {
            w.raw('{');
            write_members(w, value, true);
            w.raw('}');
        } else if constexpr (kind == 2) {
            for (const auto& it : description_of<T>.items) {
                if (it.value == value) {
                    w.string(it.name);
                    return;
                }
            }
            w.null();  // a value outside the declared enumerators
        } else if constexpr (kind == 3) {
            write_union(w, value);
        } else {
            description_of<T>.write(w, value);
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        w.boolean(value);
    } else if constexpr (is_integer<T>) {
        if constexpr (std::is_signed_v<T>) w.signed_integer(value);
        else w.unsigned_integer(value);
    } else if constexpr (std::is_same_v<T, float>) {
        w.f32(value);
    } else if constexpr (std::is_same_v<T, double>) {
        w.f64(value);
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
        w.string(value);
    } else if constexpr (is_optional<T>::value) {
        if (value) write(w, *value);
        else w.null();
    } else if constexpr (is_vector<T>::value) {
        w.raw('[');
        bool first = true;
        for (const auto& e : value) {
            if (!first) w.raw(',');
            first = false;
            write(w, e);
        }
        w.raw(']');
    } else if constexpr (is_string_map<T>::value) {
        w.raw('{');
        bool first = true;
        for (const auto& [k, v] : value) {
            if (!first) w.raw(',');
            first = false;
            w.string(k);
            w.raw(':');
            write(w, v);
        }
        w.raw('}');
    } else if constexpr (is_pair_or_tuple<T>::value) {
        w.raw('[');
        bool first = true;
        std::apply(
            [&](const auto&... e) {
                (([&] {
                     if (!first) w.raw(',');
                     first = false;
                     write(w, e);
                 }()),
                 ...);
            },
            value);
        w.raw(']');
    } else {
        static_assert(sizeof(T) == 0, "no JSON writing for this type: describe it");
    }
}

}  // namespace vob::json
