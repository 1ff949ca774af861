// Typed reading, generic over the descriptions: from text (one pass, through TextReader) and
// from an already-read json::Value. Use the entry points of json.hpp; this header is their
// machinery.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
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
#include "vob/json/messages.hpp"
#include "vob/json/quoted_names.hpp"
#include "vob/json/text_reader.hpp"
#include "vob/json/value.hpp"

namespace vob::json::detail {

// ---------------------------------------------------------------------------------------------
// Kinds of types

template <class T>
struct is_vector : std::false_type {};
// Any allocator matches, so every std::vector is read as a JSON array of its element type.
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

template <class T>
struct is_string_map : std::false_type {};
// Only maps keyed by std::string qualify, with any comparator or allocator; their keys are taken
// from object member names.
template <class T, class C, class A>
struct is_string_map<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
struct is_pair_or_tuple : std::false_type {};
// Pairs and tuples are both read as fixed-length JSON arrays, one element per member.
template <class A, class B>
struct is_pair_or_tuple<std::pair<A, B>> : std::true_type {};
template <class... Ts>
struct is_pair_or_tuple<std::tuple<Ts...>> : std::true_type {};

// bool has its own true/false branch; char is left out, so without a description it reaches the
// static_assert. signed char and unsigned char still count as integers.
template <class T>
inline constexpr bool is_integer =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

// The name follows the size and signedness only: std::int16_t gives "i16", and any size other than
// 1, 2 or 4 gives the 64-bit names.
template <class T>
constexpr std::string_view integer_name() {
    constexpr bool s = std::is_signed_v<T>;
    switch (sizeof(T)) {
        case 1: return s ? "i8" : "u8";
        case 2: return s ? "i16" : "u16";
        case 4: return s ? "i32" : "u32";
        default: return s ? "i64" : "u64";
    }
}

template <class T>
constexpr std::string_view float_name() {
    // Every type other than float, long double included, is named "f64".
    return std::is_same_v<T, float> ? "f32" : "f64";
}

// Codes for the kind of description: 0 none of those listed, 1 record, 2 enumeration, 3 union, 4
// custom; from_dom and from_text_reader dispatch on these numbers.
template <class D>
struct desc_kind {
    static constexpr int value = 0;
};
template <class T, class C, class... Fs>
struct desc_kind<RecordDesc<T, C, Fs...>> {
    static constexpr int value = 1;
};
template <class E, std::size_t N>
struct desc_kind<EnumerationDesc<E, N>> {
    static constexpr int value = 2;
};
template <class T, class... As>
struct desc_kind<UnionDesc<T, As...>> {
    static constexpr int value = 3;
};
template <class T, class R, class W>
struct desc_kind<CustomDesc<T, R, W>> {
    static constexpr int value = 4;
};
template <class T>
inline constexpr int kind_of = desc_kind<std::remove_cvref_t<decltype(description_of<T>)>>::value;

template <class T>
inline constexpr bool is_record = Described<T> && kind_of<T> == 1;

// A number read from text or held in a Value, as the typed readers see it.
template <class T>
bool integer_from(const Number& n, T& out, std::string& err) {
    using L = std::numeric_limits<T>;
    // A u64 is taken when it is at most T's maximum, so 300 into std::uint8_t gives "invalid
    // value: integer `300`, expected u8". An i64 is taken only by a signed T and only when it is
    // at least T's minimum, so an unsigned T refuses every i64.
    switch (n.kind) {
        case Number::u64:
            if (n.u <= static_cast<std::uint64_t>(L::max())) {
                out = static_cast<T>(n.u);
                return true;
            }
            err = messages::invalid_value(messages::found_unsigned(n.u), integer_name<T>());
            return false;
        case Number::i64:
            if constexpr (std::is_signed_v<T>) {
                if (n.i >= static_cast<std::int64_t>(L::min())) {
                    out = static_cast<T>(n.i);
                    return true;
                }
            }
            err = messages::invalid_value(messages::found_signed(n.i), integer_name<T>());
            return false;
        case Number::f64: break;
    }
    // Only the f64 kind gets here: a floating number, even one like 2.0, is refused as a type
    // error for an integer, not as a value error.
    err = messages::invalid_type(messages::found_float(n.f), integer_name<T>());
    return false;
}

template <class T>
bool float_from(const Number& n, T& out, std::string& err) {
    // Every kind is first converted to double, so a u64 above 2^53 may already be rounded before
    // it is stored.
    const double d = n.kind == Number::u64   ? static_cast<double>(n.u)
                     : n.kind == Number::i64 ? static_cast<double>(n.i)
                                             : n.f;
    if constexpr (std::is_same_v<T, float>) {
        // A magnitude beyond the 32-bit range would become an infinity, which cannot be
        // written back as a number: refuse it here rather than write what cannot be read.
        const float f = static_cast<float>(d);
        // A magnitude too small for float rounds toward zero and is accepted; only overflow to
        // infinity is refused, for example 1e39 into float.
        if (std::isinf(f)) {
            err = messages::invalid_value(messages::found_float(d), "a finite f32");
            return false;
        }
        out = f;
    } else {
        // For double, the cast leaves the value as it is.
        out = static_cast<T>(d);
    }
    return true;
}

Number number_of(const Value& v);  // v must be a number

// ---------------------------------------------------------------------------------------------
// Description helpers

template <class T>
inline constexpr std::size_t fields_in = std::tuple_size_v<std::remove_cvref_t<decltype(description_of<T>.fields)>>;

// Counts the fields marked readable, for example 2 for three fields of which one is not readable;
// the record's array-form errors name this count as its element count.
template <class T>
constexpr std::size_t readable_count() {
    return std::apply([](const auto&... f) { return (std::size_t{f.readable} + ... + 0); },
                      description_of<T>.fields);
}

// An exact, case-sensitive byte comparison: sizes first, then each byte in order.
inline bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Keys in field order with one extra empty entry at index fields_in<T>, the index that field_index
// returns for "none".
template <class T>
inline constexpr auto field_keys = std::apply(
    [](const auto&... f) { return std::array<std::string_view, sizeof...(f) + 1>{f.key..., {}}; },
    description_of<T>.fields);

// Whether a field can be read at all, and whether its key can be matched in the text as it
// stands (no character of it would need an escape).
template <class T>
inline constexpr auto field_readable = std::apply(
    [](const auto&... f) { return std::array<bool, sizeof...(f) + 1>{f.readable..., false}; },
    description_of<T>.fields);
// A field is plain only when it is readable and its key has no quote, backslash or control byte. A
// key like a"b is therefore never compared raw against the text; it is matched only after
// parse_string has unescaped it.
template <class T>
inline constexpr auto field_plain = [] {
    std::array<bool, fields_in<T> + 1> plain{};
    for (std::size_t i = 0; i < fields_in<T>; ++i) {
        plain[i] = field_readable<T>[i];
        for (const char c : field_keys<T>[i]) {
            if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) plain[i] = false;
        }
    }
    return plain;
}();

// The index of the readable field with that key, or fields_in<T> when there is none. Keys
// mostly come in field order, so the field at `hint` is tried first.
template <class T>
std::size_t field_index(std::string_view key, std::size_t hint = 0) {
    constexpr auto& keys = field_keys<T>;
    constexpr auto& readable = field_readable<T>;
    // The sentinel slot of field_readable is false, so a hint of fields_in<T> or more is never
    // taken. Example: after "x" (field 0) the caller passes hint 1, and a following "y" at index 1
    // matches without the loop.
    if (hint < fields_in<T> && readable[hint] && same_key(keys[hint], key)) return hint;
    for (std::size_t i = 0; i < fields_in<T>; ++i) {
        if (readable[i] && same_key(keys[i], key)) return i;
    }
    return fields_in<T>;
}

template <class T, class F>
bool with_field(std::size_t index, F&& fn) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        bool ok = false;
        (void)((index == I ? (ok = fn(std::get<I>(description_of<T>.fields)), true) : false) || ...);
        return ok;
    }(std::make_index_sequence<fields_in<T>>{});
}

template <class Field>
void set_default(const Field& f, typename Field::owner_type& out) {
    using M = typename Field::member_type;
    // The member receives whatever the field's make_default builds for the member type.
    out.*(f.member) = f.make_default.template make<M>();
}

// After the members of an object: the fields not given, in field order.
template <class T>
bool complete_fields(T& out, const bool* seen, std::string& err) {
    std::size_t i = 0;
    bool ok = true;
    // Walks the fields in order with a running index into seen. A field not seen takes its default
    // when it is not readable or its rule is anything but required. The first required field that
    // is missing sets the missing_field error, and every later field is then left untouched.
    std::apply(
        [&](const auto&... f) {
            (([&] {
                 const std::size_t at = i++;
                 if (!ok || seen[at]) return;
                 if (!f.readable || f.rule != Rule::required) {
                     set_default(f, out);
                     return;
                 }
                 err = messages::missing_field(f.key);
                 ok = false;
             }()),
             ...);
        },
        description_of<T>.fields);
    return ok;
}

template <class T>
using variant_of = typename std::remove_cvref_t<decltype(description_of<T>)>::variant_type;

template <class T>
inline constexpr std::size_t alternatives_in =
    std::tuple_size_v<std::remove_cvref_t<decltype(description_of<T>.alternatives)>>;

template <class T>
constexpr auto alternative_names() {
    return std::apply(
        [](const auto&... a) { return std::array<std::string_view, sizeof...(a)>{a.name...}; },
        description_of<T>.alternatives);
}

template <class T>
std::size_t alternative_index(std::string_view name) {
    // Built once at compile time; the lookup is linear, exact and case-sensitive, and returns the
    // count of alternatives for an unknown name.
    static constexpr auto names = alternative_names<T>();
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k] == name) return k;
    }
    return names.size();
}

template <class T>
std::string unknown_alternative(std::string_view name) {
    // The error lists every declared alternative name in declaration order.
    static constexpr auto names = alternative_names<T>();
    return messages::unknown_variant(name, names);
}

// Calls fn(alternative) for the k-th declared alternative.
template <class T, class F>
bool with_alternative(std::size_t k, F&& fn) {
    // The same runtime-to-compile-time dispatch as with_field, over the declared alternatives.
    return [&]<std::size_t... K>(std::index_sequence<K...>) {
        bool ok = false;
        (void)((k == K ? (ok = fn(std::get<K>(description_of<T>.alternatives)), true) : false) || ...);
        return ok;
    }(std::make_index_sequence<alternatives_in<T>>{});
}

template <class T, std::size_t I>
auto& emplace_alternative(T& out) {
    return static_cast<variant_of<T>&>(out).template emplace<I>();
}

template <class T>
std::string tuple_variant_expecting(std::string_view alternative) {
    // For union Shape and alternative Empty, gives "tuple variant Shape::Empty".
    std::string s = "tuple variant ";
    s += description_of<T>.name;
    s += "::";
    s += alternative;
    return s;
}

template <class E>
std::size_t item_index(std::string_view name) {
    // A linear, exact search over the enumeration's items; the item count stands for "not found".
    constexpr auto& d = description_of<E>;
    for (std::size_t k = 0; k < std::size(d.items); ++k) {
        if (d.items[k].name == name) return k;
    }
    return std::size(d.items);
}

template <class E>
std::string unknown_item(std::string_view name) {
    // The item names are laid out once at compile time, in declared order, for the error text.
    static constexpr auto names = [] {
        constexpr auto& d = description_of<E>;
        std::array<std::string_view, std::size(d.items)> n{};
        for (std::size_t k = 0; k < n.size(); ++k) n[k] = d.items[k].name;
        return n;
    }();
    return messages::unknown_variant(name, names);
}

std::string expected_in_seq(std::size_t n);      // "N elements in sequence"
std::string tuple_of_size(std::size_t n);        // "a tuple of size N"
std::string untagged_mismatch(std::string_view name);
std::string internally_tagged_expecting(std::string_view name);
std::string adjacently_tagged_expecting(std::string_view name);

// =============================================================================================
// Reading from a json::Value. Errors carry only a message.
//
// Two sets of rules: a json::Value handed to from_value is read with ValueRules; the members
// that the internally tagged reader held back while it looked for the tag are read with
// BufferedRules, under which the content of a unit ({"name": ...} of a unit variant or a plain
// enumeration) may be an empty object as well as null.
struct ValueRules {
    // A null alone is unit content here.
    static constexpr bool unit_from_empty_object = false;
};
struct BufferedRules {
    // Unit content here may also be {}, the form the internally tagged reader leaves when it held
    // back no members.
    static constexpr bool unit_from_empty_object = true;
};

// Declared ahead because the record, union and container readers below call it recursively.
template <class Rules = ValueRules, class T>
bool from_dom(const Value& v, T& out, std::string& err);

// The array form of a record, for both sources: the readable fields take the elements in
// order. `next()` says whether another element follows (1), the array ended (0) or reading
// failed (-1); `read(member)` reads that element into the member; `too_short(message)` reports
// the invalid-length error of a required field without an element and returns false.
template <class T, class Next, class Read, class TooShort>
bool record_fields_in_order(T& out, Next next, Read read, TooShort too_short) {
    // pos counts readable fields only, so an unreadable field takes its default without using up
    // an element. Once next() reports the end, it is not called again. A later defaulted field
    // takes its default, and a later required one fails. Example: readable a (required), b
    // (defaulted), c (required) from [1]: a gets 1, b its default, c fails with "invalid length 2,
    // expected struct P with 3 elements".
    constexpr auto& d = description_of<T>;
    constexpr std::size_t readable = readable_count<T>();
    bool ended = false, ok = true;
    std::size_t pos = 0;
    std::apply(
        [&](const auto&... f) {
            (([&] {
                 if (!ok) return;
                 if (!f.readable) {
                     set_default(f, out);
                     return;
                 }
                 const std::size_t my = pos++;
                 if (!ended) {
                     const int h = next();
                     if (h < 0) {
                         ok = false;
                         return;
                     }
                     ended = h == 0;
                 }
                 if (!ended) {
                     ok = read(out.*(f.member));
                 } else if (f.rule == Rule::defaulted) {
                     set_default(f, out);
                 } else {
                     ok = too_short(messages::invalid_length(
                         my, messages::expecting_struct_with(d.name, readable)));
                 }
             }()),
             ...);
        },
        d.fields);
    return ok;
}

template <class Rules, class T>
bool record_from_dom(const Value& v, T& out, std::string& err) {
    constexpr auto& d = description_of<T>;
    if (const auto* a = v.as_array()) {
        // next advances only when an element is read, so after the fields it is the number of
        // elements used.
        std::size_t next = 0;
        const bool ok = record_fields_in_order(
            out, [&] { return next < a->size() ? 1 : 0; },
            [&](auto& member) { return from_dom<Rules>((*a)[next++], member, err); },
            [&](std::string message) {
                err = std::move(message);
                return false;
            });
        // Surplus elements fail after all fields were read: [1,2,3,4] for three readable fields
        // gives "invalid length 4, expected 3 elements in sequence".
        if (ok && next < a->size()) {
            err = messages::invalid_length(a->size(), expected_in_seq(next));
            return false;
        }
        return ok;
    }
    if (const auto* o = v.as_object()) {
        // seen has one slot more than the fields; members whose key names no readable field are
        // skipped, so they may also repeat.
        bool seen[fields_in<T> + 1] = {};
        for (const auto& [key, value] : *o) {
            const std::size_t i = field_index<T>(key);
            if (i == fields_in<T>) continue;
            // A second occurrence of a known key fails at once, even after the first value was
            // read successfully.
            if (seen[i]) {
                err = messages::duplicate_field(key);
                return false;
            }
            seen[i] = true;
            if (!with_field<T>(i, [&](const auto& f) { return from_dom<Rules>(value, out.*(f.member), err); }))
                return false;
        }
        // Fields that did not appear get their defaults, or the error of the first missing
        // required field.
        return complete_fields(out, seen, err);
    }
    // Neither array nor object: for example a number read as struct P gives "invalid type: integer
    // `5`, expected struct P".
    err = messages::invalid_type(messages::found(v), messages::expecting_struct(d.name));
    return false;
}

// The content of a unit variant given as {"name": value}: null (or, under BufferedRules, {}).
template <class Rules>
bool unit_from_dom(const Value& v, std::string& err) {
    if (v.is_null()) return true;
    if constexpr (Rules::unit_from_empty_object) {
        // Only an empty object counts; {"a":1} still fails with the unit type error.
        if (const auto* o = v.as_object(); o && o->empty()) return true;
    }
    err = messages::invalid_type(messages::found(v), "unit");
    return false;
}

template <class Rules, class T, class A>
bool alternative_from_dom(const A&, const Value* content, T& out, std::string& err) {
    // A null content means the bare-string form. A unit alternative accepts no content or unit
    // content. A newtype needs content, read into the alternative. The remaining kind needs an
    // empty array.
    constexpr std::size_t I = A::index;
    if constexpr (A::content == Content::unit) {
        // The alternative is emplaced before its content is checked, so on failure out already
        // holds it.
        emplace_alternative<T, I>(out);
        return content == nullptr || unit_from_dom<Rules>(*content, err);
    } else if constexpr (A::content == Content::newtype) {
        if (content == nullptr) {
            err = messages::invalid_type(messages::found_unit_variant, "newtype variant");
            return false;
        }
        return from_dom<Rules>(*content, emplace_alternative<T, I>(out), err);
    } else {
        emplace_alternative<T, I>(out);
        if (content == nullptr) {
            err = messages::invalid_type(messages::found_unit_variant, "tuple variant");
            return false;
        }
        if (const auto* a = content->as_array()) {
            if (a->empty()) return true;
            // A non-empty array fails with its length, for example [1] gives "invalid length 1,
            // expected 0 elements in sequence".
            err = messages::invalid_length(a->size(), expected_in_seq(0));
            return false;
        }
        err = messages::invalid_type(messages::found(*content), "tuple variant");
        return false;
    }
}

// A variant's name given as a JSON string (or, where `index_ok`, as its index).
template <class T>
bool alternative_key_from_dom(const Value& v, std::size_t& k, bool index_ok, std::string& err) {
    // A string is looked up by name. An unsigned number counts only where index_ok: with 3
    // alternatives, 5 gives "invalid value: integer `5`, expected variant index 0 <= i < 3".
    // Anything else is a type error.
    if (const auto* s = v.as_string()) {
        k = alternative_index<T>(*s);
        if (k < alternatives_in<T>) return true;
        err = unknown_alternative<T>(*s);
        return false;
    }
    if (const auto* u = v.as_unsigned(); u && index_ok) {
        if (*u < alternatives_in<T>) {
            k = static_cast<std::size_t>(*u);
            return true;
        }
        err = messages::invalid_value(messages::found_unsigned(*u),
                                      "variant index 0 <= i < " + std::to_string(alternatives_in<T>));
        return false;
    }
    err = messages::invalid_type(messages::found(v), "variant identifier");
    return false;
}

// Internally tagged: finds the tag (the alternative's index k) and what remains, the members
// other than the tag (or the elements after it in the array form). The tag is a string naming
// an alternative; it is read where it stands, so an error in it comes before a later repeated
// tag.
template <class T>
bool internal_split(const Value& v, std::size_t& k, Value& content, std::string& err) {
    // In the object form, every member but the tag is copied into rest, in order. The tag is
    // interpreted where it stands, so {"t":"bad","t":"a"} reports the unknown name, not the
    // repeated tag. In the array form, the first element is the tag and the others are copied.
    constexpr auto& d = description_of<T>;
    if (const auto* o = v.as_object()) {
        bool tagged = false;
        Value::Object rest;
        for (const auto& m : *o) {
            if (m.first != d.tag) {
                rest.push_back(m);
                continue;
            }
            if (tagged) {
                err = messages::duplicate_field(d.tag);
                return false;
            }
            // index_ok is false: the tag must be a string, and a number here is a type error.
            if (!alternative_key_from_dom<T>(m.second, k, false, err)) return false;
            tagged = true;
        }
        if (!tagged) {
            err = messages::missing_field(d.tag);
            return false;
        }
        content = Value(std::move(rest));
        return true;
    }
    if (const auto* a = v.as_array()) {
        if (a->empty()) {
            err = messages::missing_field(d.tag);
            return false;
        }
        if (!alternative_key_from_dom<T>(a->front(), k, false, err)) return false;
        // The elements after the tag become the content, an empty array when the tag stood alone.
        content = Value(Value::Array(a->begin() + 1, a->end()));
        return true;
    }
    err = messages::invalid_type(messages::found(v), internally_tagged_expecting(d.name));
    return false;
}

// The content of an internally tagged union, read back from what internal_split (or the text
// reader) held: always under BufferedRules, wherever the union itself was read from.
template <class T>
bool internal_content(std::size_t k, const Value& content, T& out, std::string& err) {
    // Only a newtype alternative is handed the held content; a unit alternative is read with no
    // content, so it succeeds whatever members remain beside the tag.
    return with_alternative<T>(k, [&](const auto& alt) {
        if constexpr (std::remove_cvref_t<decltype(alt)>::content == Content::newtype) {
            return alternative_from_dom<BufferedRules>(alt, &content, out, err);
        } else {
            return alternative_from_dom<BufferedRules>(alt, nullptr, out, err);
        }
    });
}

template <class Rules, class T>
bool union_from_dom(const Value& v, T& out, std::string& err) {
    constexpr auto& d = description_of<T>;
    // Reads alternative k from content under the same Rules as the union itself.
    const auto read_alt = [&](std::size_t k, const Value* content) {
        return with_alternative<T>(k, [&](const auto& alt) {
            return alternative_from_dom<Rules>(alt, content, out, err);
        });
    };
    if constexpr (d.tagging == Tagging::external) {
        const Value* content = nullptr;
        const Value* key = nullptr;
        // The single member's key is wrapped in a Value so that the name is looked up by the same
        // routine as the bare-string form.
        Value name_holder;
        if (const auto* o = v.as_object()) {
            // Exactly one member is the frame: {} and {"a":1,"b":2} both give "invalid value: map,
            // expected map with a single key".
            if (o->size() != 1) {
                err = messages::invalid_value(messages::found_map, "map with a single key");
                return false;
            }
            name_holder = Value(o->front().first);
            key = &name_holder;
            content = &o->front().second;
        } else if (v.is_string()) {
            key = &v;
        } else {
            err = messages::invalid_type(messages::found(v), "string or map");
            return false;
        }
        std::size_t k = 0;
        if (!alternative_key_from_dom<T>(*key, k, false, err)) return false;
        return read_alt(k, content);
    } else if constexpr (d.tagging == Tagging::internal) {
        std::size_t k = 0;
        Value content;
        // The content is interpreted only when the split found a valid tag.
        return internal_split<T>(v, k, content, err) && internal_content<T>(k, content, out, err);
    } else if constexpr (d.tagging == Tagging::adjacent) {
        // Members other than the tag and content keys are ignored; a repeat of either key fails
        // with duplicate_field.
        if (const auto* o = v.as_object()) {
            const Value* tag = nullptr;
            const Value* content = nullptr;
            for (const auto& m : *o) {
                if (m.first == d.tag) {
                    if (tag) {
                        err = messages::duplicate_field(d.tag);
                        return false;
                    }
                    tag = &m.second;
                } else if (m.first == d.content) {
                    if (content) {
                        err = messages::duplicate_field(d.content);
                        return false;
                    }
                    content = &m.second;
                }
            }
            if (!tag) {
                err = messages::missing_field(d.tag);
                return false;
            }
            // The tag is read like an externally tagged unit variant: "name" or {"name":null}.
            std::size_t k = 0;
            // A tag object needs one member whose value is unit content under Rules, so under
            // BufferedRules {"a":{}} is also a tag.
            if (const auto* to = tag->as_object()) {
                if (to->size() != 1) {
                    err = messages::invalid_value(messages::found_map, "map with a single key");
                    return false;
                }
                if (!alternative_key_from_dom<T>(Value(to->front().first), k, false, err) ||
                    !unit_from_dom<Rules>(to->front().second, err))
                    return false;
            } else if (tag->is_string()) {
                if (!alternative_key_from_dom<T>(*tag, k, false, err)) return false;
            } else {
                err = messages::invalid_type(messages::found(*tag), "string or map");
                return false;
            }
            return with_alternative<T>(k, [&](const auto& alt) {
                using A = std::remove_cvref_t<decltype(alt)>;
                // A unit alternative accepts a missing or null content and emplaces either way;
                // any other content is a type error naming "unit". Other alternatives need the
                // content member.
                if constexpr (A::content == Content::unit) {
                    emplace_alternative<T, A::index>(out);
                    if (content && !content->is_null()) {
                        err = messages::invalid_type(messages::found(*content), "unit");
                        return false;
                    }
                    return true;
                } else {
                    if (content == nullptr) {
                        err = messages::missing_field(d.content);
                        return false;
                    }
                    return alternative_from_dom<Rules>(alt, content, out, err);
                }
            });
        }
        // The array form is [tag, content], and here the tag may also be the alternative's index.
        if (const auto* a = v.as_array()) {
            std::size_t k = 0;
            if (a->empty()) {
                err = messages::invalid_length(0, adjacently_tagged_expecting(d.name));
                return false;
            }
            // The tag is checked before the length, so ["nope"] reports the unknown name rather
            // than the missing content.
            if (!alternative_key_from_dom<T>(a->front(), k, true, err)) return false;
            // [] gives "invalid length 0, …" and ["a"] "invalid length 1, …"; three or more
            // elements give, for example, "invalid length 3, expected 2 elements in sequence".
            if (a->size() < 2) {
                err = messages::invalid_length(1, adjacently_tagged_expecting(d.name));
                return false;
            }
            if (a->size() > 2) {
                err = messages::invalid_length(a->size(), expected_in_seq(2));
                return false;
            }
            const Value& content = (*a)[1];
            return with_alternative<T>(k, [&](const auto& alt) {
                using A = std::remove_cvref_t<decltype(alt)>;
                if constexpr (A::content == Content::unit) {
                    emplace_alternative<T, A::index>(out);
                    // Here only null is unit content, under either set of rules.
                    if (!content.is_null()) {
                        err = messages::invalid_type(messages::found(content), "unit");
                        return false;
                    }
                    return true;
                }
                return alternative_from_dom<Rules>(alt, &content, out, err);
            });
        }
        err = messages::invalid_type(messages::found(v), adjacently_tagged_expecting(d.name));
        return false;
    } else {
        // Untagged: the first alternative that reads the value.
        bool matched = false;
        std::string ignored;
        // Alternatives are tried in declared order, and once one matches, the rest are skipped. A
        // unit alternative matches only null, and an empty-tuple one only []. Any other is read
        // into a fresh candidate that is moved into out only on success, so a failed try leaves
        // out as it was.
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            (static_cast<void>(matched || ([&] {
                  const auto& alt = std::get<K>(d.alternatives);
                  constexpr std::size_t I = std::remove_cvref_t<decltype(alt)>::index;
                  if constexpr (std::remove_cvref_t<decltype(alt)>::content == Content::unit) {
                      if (v.is_null()) {
                          emplace_alternative<T, I>(out);
                          matched = true;
                      }
                  } else if constexpr (std::remove_cvref_t<decltype(alt)>::content == Content::empty_tuple) {
                      if (const auto* a = v.as_array(); a && a->empty()) {
                          emplace_alternative<T, I>(out);
                          matched = true;
                      }
                  } else {
                      // The candidate is value-initialized, so each such alternative type must be
                      // default-constructible.
                      std::variant_alternative_t<I, variant_of<T>> candidate{};
                      // The messages of failed tries overwrite one another in ignored; none of
                      // them reaches err.
                      if (from_dom<Rules>(v, candidate, ignored)) {
                          static_cast<variant_of<T>&>(out).template emplace<I>(std::move(candidate));
                          matched = true;
                      }
                  }
              }(), false)),
             ...);
        }(std::make_index_sequence<alternatives_in<T>>{});
        // The error names only the union, not which alternatives were tried.
        if (!matched) err = untagged_mismatch(d.name);
        return matched;
    }
}

template <class Rules, class E>
bool enumeration_from_dom(const Value& v, E& out, std::string& err) {
    constexpr auto& d = description_of<E>;
    const std::string* name = nullptr;
    const Value* content = nullptr;
    // "name" or {"name": content}, with exactly one member and unit content, as for externally
    // tagged unions.
    if (const auto* o = v.as_object()) {
        if (o->size() != 1) {
            err = messages::invalid_value(messages::found_map, "map with a single key");
            return false;
        }
        name = &o->front().first;
        content = &o->front().second;
    } else if (const auto* s = v.as_string()) {
        name = s;
    } else {
        err = messages::invalid_type(messages::found(v), "string or map");
        return false;
    }
    const std::size_t k = item_index<E>(*name);
    if (k == std::size(d.items)) {
        err = unknown_item<E>(*name);
        return false;
    }
    // The content is checked after the name, so an unknown name is reported even when the content
    // is also wrong.
    if (content && !unit_from_dom<Rules>(*content, err)) return false;
    out = d.items[k].value;
    return true;
}

template <class Rules, class T>
bool from_dom(const Value& v, T& out, std::string& err) {
    // A description is looked for before the built-in kinds, so a described type is read by its
    // description even where a built-in branch would also fit.
    if constexpr (std::is_same_v<T, Value>) {
        out = v;
        return true;
    } else if constexpr (Described<T>) {
        constexpr int kind = kind_of<T>;
        if constexpr (kind == 1) {
            if (!record_from_dom<Rules>(v, out, err)) return false;
            // The check runs on the complete record, defaults included, and its error replaces any
            // text in err.
            if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(description_of<T>.check)>, NoCheck>) {
                if (auto st = description_of<T>.check(out); !st) {
                    err = std::move(st.error());
                    return false;
                }
            }
            return true;
        } else if constexpr (kind == 2) {
            return enumeration_from_dom<Rules>(v, out, err);
        } else if constexpr (kind == 3) {
            return union_from_dom<Rules>(v, out, err);
        } else {
            static_assert(kind == 4, "unknown description");
            // The custom reader gets the whole Value and returns either the object or an error
            // message.
            auto r = description_of<T>.read(v);
            if (!r) {
                err = std::move(r.error());
                return false;
            }
            out = std::move(*r);
            return true;
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        if (const auto* b = v.as_bool()) {
            out = *b;
            return true;
        }
        err = messages::invalid_type(messages::found(v), "a boolean");
        return false;
    } else if constexpr (is_integer<T>) {
        if (!v.is_number()) {
            err = messages::invalid_type(messages::found(v), integer_name<T>());
            return false;
        }
        // Range and type checks follow integer_from on the Number copied from the value.
        return integer_from(number_of(v), out, err);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!v.is_number()) {
            err = messages::invalid_type(messages::found(v), float_name<T>());
            return false;
        }
        return float_from(number_of(v), out, err);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (const auto* s = v.as_string()) {
            out = *s;
            return true;
        }
        err = messages::invalid_type(messages::found(v), "a string");
        return false;
    } else if constexpr (is_optional<T>::value) {
        // A null always resets the optional, so for an optional of an optional, null becomes the
        // outer empty state.
        if (v.is_null()) {
            out.reset();
            return true;
        }
        return from_dom<Rules>(v, out.emplace(), err);
    } else if constexpr (is_vector<T>::value) {
        const auto* a = v.as_array();
        if (!a) {
            err = messages::invalid_type(messages::found(v), "a sequence");
            return false;
        }
        // The vector is cleared first; on an error it keeps the elements read so far, the failed
        // one included.
        out.clear();
        out.reserve(a->size());
        for (const auto& e : *a) {
            if (!from_dom<Rules>(e, out.emplace_back(), err)) return false;
        }
        return true;
    } else if constexpr (is_string_map<T>::value) {
        const auto* o = v.as_object();
        if (!o) {
            err = messages::invalid_type(messages::found(v), "a map");
            return false;
        }
        out.clear();
        // Each value is read into a fresh m, so a failed value leaves the map without that key;
        // for repeated keys the last value wins through insert_or_assign.
        for (const auto& [key, value] : *o) {
            typename T::mapped_type m{};
            if (!from_dom<Rules>(value, m, err)) return false;
            out.insert_or_assign(key, std::move(m));
        }
        return true;
    } else if constexpr (is_pair_or_tuple<T>::value) {
        // Elements are read in member order. A short array fails at the first member without an
        // element, so a pair from [1] gives "invalid length 1, expected a tuple of size 2"; a
        // longer one fails after all members, as "invalid length 3, expected 2 elements in
        // sequence".
        constexpr std::size_t n = std::tuple_size_v<T>;
        const auto* a = v.as_array();
        if (!a) {
            err = messages::invalid_type(messages::found(v), tuple_of_size(n));
            return false;
        }
        bool ok = true;
        std::size_t i = 0;
        std::apply(
            [&](auto&... e) {
                (([&] {
                     if (!ok) return;
                     if (i < a->size()) {
                         ok = from_dom<Rules>((*a)[i], e, err);
                         ++i;
                     } else {
                         err = messages::invalid_length(i, tuple_of_size(n));
                         ok = false;
                     }
                 }()),
                 ...);
            },
            out);
        if (ok && a->size() > n) {
            err = messages::invalid_length(a->size(), expected_in_seq(n));
            ok = false;
        }
        return ok;
    } else {
        static_assert(sizeof(T) == 0, "no JSON reading for this type: describe it");
    }
}

// =============================================================================================
// Reading from text. The structure mirrors from_dom; the differences are the syntax, the places
// of errors, and that a longer array form fails with "trailing characters".

template <class T>
bool from_text_reader(TextReader& r, T& out);

// The value of an adjacently tagged or untagged union or of a custom type read whole into a
// json::Value, then interpreted. Errors about the frame of an adjacently tagged union (its tag)
// are placed after the value; errors of the content, of untagged unions and of custom readers
// are left for the enclosing reader to place.
template <class T>
bool buffered_from_text(TextReader& r, T& out) {
    // The value is read whole before it is interpreted, and from_dom runs under ValueRules.
    Value v;
    if (!r.read_value(v)) return false;
    std::string err;
    if (from_dom(v, out, err)) return true;
    r.fail_unplaced(std::move(err));
    // Only an adjacently tagged union places the error here, after the value; every other failure
    // is left unplaced for the enclosing reader.
    if constexpr (kind_of<T> == 3) {
        if constexpr (description_of<T>.tagging == Tagging::adjacent) r.place_error();
    }
    return false;
}

template <class T>
bool internal_union_from_text(TextReader& r, T& out);

template <class T>
bool record_fields_from_seq(TextReader& r, T& out) {
    bool first = true;
    // The array form with the same field rules as from a Value; missing required elements become
    // unplaced errors, and surplus elements are left to close_seq.
    return record_fields_in_order(
        out, [&] { return r.has_next_element(first); },
        [&](auto& member) { return from_text_reader(r, member); },
        [&](std::string message) { return r.fail_unplaced(std::move(message)); });
}

template <class T>
bool record_fields_from_map(TextReader& r, T& out) {
    // seen, first and hint are shared by the in-order pass and the general loop, so a field read
    // by either counts once and duplicates are found across both.
    bool seen[fields_in<T> + 1] = {};
    bool first = true;
    std::size_t hint = 0;
    // Keys mostly come in field order. While they do, each is matched where it stands and its
    // value read straight into the member; the steps are those of the loop below, which takes
    // over at the first key out of order (h: what has_next_key said of it).
    int h = 0;
    using Keys = QuotedNames<&member_keys<T>, ','>;
    const auto in_order = [&]<std::size_t I>() {
        auto& member = out.*(std::get<I>(description_of<T>.fields).member);
        if constexpr (field_plain<T>[I]) {
            // Separator, key and colon in one comparison (all members before this one were read
            // in order, so this is the first member exactly when I is 0).
            if (r.match_member(Keys::without_lead(I), I == 0)) {
                first = false;
                seen[I] = true;
                hint = I + 1;
                if (!from_text_reader(r, member)) {
                    h = -1;
                    return false;
                }
                return true;
            }
        }
        // From here on, h describes the next member to the general loop, which uses it as it is on
        // its first turn.
        h = r.has_next_key(first);
        if (h <= 0) return false;
        if constexpr (!field_plain<T>[I]) {
            return false;
        } else {
            if (!r.match_key(field_keys<T>[I])) return false;
            seen[I] = true;
            hint = I + 1;
            if (!r.object_colon() || !from_text_reader(r, member)) {
                h = -1;
                return false;
            }
            return true;
        }
    };
    // The fold stops at the first field that returns false; when every field was read in order,
    // the loop still has to learn whether more members follow.
    if ([&]<std::size_t... I>(std::index_sequence<I...>) {
            return (in_order.template operator()<I>() && ...);
        }(std::make_index_sequence<fields_in<T>>{})) {
        h = r.has_next_key(first);
    }
    // The first turn uses h as left by the in-order pass; has_next_key is called only on the
    // following turns.
    for (;; h = r.has_next_key(first)) {
        if (h < 0) return false;
        if (h == 0) break;
        std::size_t i;
        // The hinted key is first compared raw; otherwise the string is parsed and looked up with
        // the hint tried first.
        if (hint < fields_in<T> && field_plain<T>[hint] && r.match_key(field_keys<T>[hint])) {
            i = hint;
        } else {
            r.eat();
            std::string_view key;
            if (!r.parse_string(key)) return false;
            i = field_index<T>(key, hint);
        }
        // For an unknown key, i is fields_in<T> and hint becomes larger still, so the next key
        // goes straight to the general lookup.
        hint = i + 1;
        // Only known keys are checked for repeats; an unknown key's value is skipped by
        // ignore_value, however often it appears.
        if (i < fields_in<T> && seen[i]) return r.fail_unplaced(messages::duplicate_field(field_keys<T>[i]));
        if (!r.object_colon()) return false;
        if (i == fields_in<T>) {
            if (!r.ignore_value()) return false;
            continue;
        }
        seen[i] = true;
        if (!with_field<T>(i, [&](const auto& f) { return from_text_reader(r, out.*(f.member)); }))
            return false;
    }
    std::string err;
    if (complete_fields(out, seen, err)) return true;
    // A missing required field is reported without a place of its own; the caller's closing steps
    // place it.
    return r.fail_unplaced(std::move(err));
}

// Closes an array or object after its reader: on success the closing checks, on an error that
// still needs a place the same steps (which move the place), otherwise nothing.
inline bool close_seq(TextReader& r, bool ok) {
    if (ok) return r.end_seq();
    // An error that already has a place is left where it is, and the sequence is not closed.
    if (!r.error_placed()) r.end_seq(true);
    return false;
}
inline bool close_map(TextReader& r, bool ok) {
    if (ok) return r.end_map();
    if (!r.error_placed()) r.end_map(true);
    return false;
}

// At a value that must be an array (open '[') or an object (open '{'): enters it, or fails with
// the reader's type error naming `expecting`.
inline bool open_container(TextReader& r, char open, std::string_view expecting) {
    // Anything else, end of text aside, is a type error naming expecting, for example "a sequence"
    // for a vector.
    const int c = r.skip_ws();
    if (c != open) {
        if (c < 0) return r.fail_peek(syntax::eof_value);
        return r.peek_invalid_type(expecting);
    }
    if (!r.enter()) return false;
    r.eat();
    return true;
}

// After the contents of what open_container entered: closes it and places a typed error.
inline bool close_container(TextReader& r, char open, bool ok) {
    // leave is paired with the enter of open_container and comes before the closing checks.
    r.leave();
    if (open == '[' ? close_seq(r, ok) : close_map(r, ok)) return true;
    r.place_error();
    return false;
}

template <class T>
bool record_from_text(TextReader& r, T& out) {
    constexpr auto& d = description_of<T>;
    // '[' reads the array form and '{' the object form; every failure of either, the type error
    // included, gets its place from place_error below.
    const int c = r.skip_ws();
    bool ok;
    if (c == '[') {
        if (!r.enter()) return false;
        r.eat();
        ok = record_fields_from_seq(r, out);
        r.leave();
        ok = close_seq(r, ok);
    } else if (c == '{') {
        if (!r.enter()) return false;
        r.eat();
        ok = record_fields_from_map(r, out);
        r.leave();
        ok = close_map(r, ok);
    } else if (c < 0) {
        return r.fail_peek(syntax::eof_value);
    } else {
        ok = r.peek_invalid_type(messages::expecting_struct(d.name));
    }
    if (!ok) {
        r.place_error();
        return false;
    }
    if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(d.check)>, NoCheck>) {
        // The check runs only after the record has been closed, and its error is left for the
        // enclosing reader to place.
        if (auto st = d.check(out); !st) return r.fail_unplaced(std::move(st.error()));
    }
    return true;
}

// A variant's name where a string is expected (as in {"name": ...} or "name"): the index among
// the candidates, or an error. `lookup` maps a name to an index, `count` is "not found".
template <class Lookup, class Unknown>
bool name_from_text(TextReader& r, std::size_t& k, std::size_t count, Lookup lookup,
                    Unknown unknown) {
    // Only a string can name an alternative or item; an unknown name fails with the list of
    // candidates, placed right after the name.
    const int c = r.skip_ws();
    if (c < 0) return r.fail_peek(syntax::eof_value);
    if (c != '"') {
        r.peek_invalid_type("variant identifier");
        return false;
    }
    r.eat();
    std::string_view name;
    if (!r.parse_string(name)) return false;
    k = lookup(name);
    if (k < count) return true;
    r.fail_unplaced(unknown(name));
    r.place_error();
    return false;
}

// null, the content of a unit variant.
inline bool unit_from_text(TextReader& r) {
    // Only null is unit content: 'n' and then the remaining "ull".
    const int c = r.skip_ws();
    if (c < 0) return r.fail_peek(syntax::eof_value);
    if (c == 'n') {
        r.eat();
        return r.parse_ident("ull");
    }
    r.peek_invalid_type("unit");
    return false;
}

// [], the content of a variant declared with an empty content list.
inline bool empty_tuple_from_text(TextReader& r, std::string_view expecting) {
    // Opens '[' and closes at once, so any element inside fails in the closing checks.
    return open_container(r, '[', expecting) && close_container(r, '[', true);
}

// The frame of an externally tagged value: {"name": content} or "name". `name_of` reads the name
// and returns its index, `content` reads the content of the alternative with that index, and
// `bare` accepts (or refuses, leaving an error) the bare-string form.
template <class Name, class ContentFn, class Bare>
bool external_from_text(TextReader& r, Name name_of, ContentFn content, Bare bare) {
    // The object form must hold exactly one member: after the content, the next non-space must be
    // '}', so {"a":null,"b":1} fails at the comma.
    const int c = r.skip_ws();
    if (c == '{') {
        if (!r.enter()) return false;
        r.eat();
        std::size_t k = 0;
        bool ok = name_of(k) && r.object_colon() && content(k);
        r.leave();
        if (!ok) return false;
        const int e = r.skip_ws();
        if (e == '}') {
            r.eat();
            return true;
        }
        return r.fail(e < 0 ? syntax::eof_object : syntax::expected_value);
    }
    if (c == '"') {
        std::size_t k = 0;
        return name_of(k) && bare(k);
    }
    // Neither '{' nor '"': end of text fails as eof_value, and anything else as expected_value.
    return r.fail_peek(c < 0 ? syntax::eof_value : syntax::expected_value);
}

template <class E>
bool enumeration_from_text(TextReader& r, E& out) {
    constexpr auto& d = description_of<E>;
    constexpr std::size_t count = std::size(d.items);
    std::size_t chosen = count;
    // chosen records the index found by the name, in either form; out is assigned only once the
    // whole frame has been read.
    const auto name_of = [&](std::size_t& k) {
        if (!name_from_text(r, k, count, item_index<E>, unknown_item<E>)) return false;
        chosen = k;
        return true;
    };
    // The content of an item is always unit content, and the bare-string form is always accepted.
    if (!external_from_text(r, name_of, [&](std::size_t) { return unit_from_text(r); },
                            [](std::size_t) { return true; }))
        return false;
    out = d.items[chosen].value;
    return true;
}

template <class T>
bool external_union_from_text(TextReader& r, T& out) {
    constexpr std::size_t count = alternatives_in<T>;
    const auto name_of = [&](std::size_t& k) {
        return name_from_text(r, k, count, alternative_index<T>, unknown_alternative<T>);
    };
    // The content read depends on the alternative's kind: null for a unit, the value itself for a
    // newtype, [] for the remaining kind.
    const auto content = [&](std::size_t k) {
        return with_alternative<T>(k, [&](const auto& alt) {
            using A = std::remove_cvref_t<decltype(alt)>;
            if constexpr (A::content == Content::unit) {
                emplace_alternative<T, A::index>(out);
                return unit_from_text(r);
            } else if constexpr (A::content == Content::newtype) {
                return from_text_reader(r, emplace_alternative<T, A::index>(out));
            } else {
                emplace_alternative<T, A::index>(out);
                return empty_tuple_from_text(r, tuple_variant_expecting<T>(alt.name_in_errors()));
            }
        });
    };
    // Only a unit alternative may stand as a bare string; the others fail with "unit variant" as
    // the type found.
    const auto bare = [&](std::size_t k) {
        return with_alternative<T>(k, [&](const auto& alt) {
            using A = std::remove_cvref_t<decltype(alt)>;
            if constexpr (A::content == Content::unit) {
                emplace_alternative<T, A::index>(out);
                return true;
            } else if constexpr (A::content == Content::newtype) {
                return r.fail_unplaced(
                    messages::invalid_type(messages::found_unit_variant, "newtype variant"));
            } else {
                return r.fail_unplaced(
                    messages::invalid_type(messages::found_unit_variant, "tuple variant"));
            }
        });
    };
    return external_from_text(r, name_of, content, bare);
}

// Internally tagged, from text, in one pass: the tag is read where it stands, so its errors
// (a tag that is not a string, an unknown name, a second tag) are placed there, and a missing
// tag at the end of the object or array. Every other member (in the array form every element
// after the tag) is held as a json::Value, because the tag may come last, and read as the
// alternative's content once the value has ended; errors of the content are placed at the end
// of the value (its closing brace or bracket).
template <class T>
bool internal_union_from_text(TextReader& r, T& out) {
    constexpr auto& d = description_of<T>;
    constexpr std::size_t count = alternatives_in<T>;
    // k equal to count means no tag has been read yet.
    std::size_t k = count;
    const auto read_tag = [&] { return name_from_text(r, k, count, alternative_index<T>, unknown_alternative<T>); };
    Value content;
    const int c = r.skip_ws();
    if (c == '{') {
        if (!r.enter()) return false;
        r.eat();
        Value::Object rest;
        bool first = true, ok = true;
        for (;;) {
            const int h = r.has_next_key(first);
            if (h <= 0) {
                ok = h == 0;
                break;
            }
            r.eat();
            std::string_view key;
            if (!r.parse_string(key)) {
                ok = false;
                break;
            }
            if (key == d.tag) {
                // A tag was already read, so this second one fails here, where it stands.
                if (k < count) {
                    ok = r.fail_unplaced(messages::duplicate_field(d.tag));
                    break;
                }
                ok = r.object_colon() && read_tag();
            } else {
                // Every member other than the tag is held in order as a Value, whatever its
                // position relative to the tag.
                auto& member = rest.emplace_back(std::string(key), Value());
                ok = r.object_colon() && r.read_value(member.second);
            }
            if (!ok) break;
        }
        // After the last member, an object without a tag fails with missing_field, placed by the
        // closing steps.
        if (ok && k == count) ok = r.fail_unplaced(messages::missing_field(d.tag));
        r.leave();
        if (!close_map(r, ok)) {
            r.place_error();
            return false;
        }
        content = Value(std::move(rest));
    } else if (c == '[') {
        if (!r.enter()) return false;
        r.eat();
        Value::Array rest;
        bool first = true;
        int h = r.has_next_element(first);
        // The first element must be the tag: an empty array fails as a missing tag, and a reading
        // failure stops at once.
        bool ok = h > 0 ? read_tag() : h == 0 ? r.fail_unplaced(messages::missing_field(d.tag)) : false;
        while (ok) {
            h = r.has_next_element(first);
            if (h <= 0) {
                ok = h == 0;
                break;
            }
            ok = r.read_value(rest.emplace_back());
        }
        r.leave();
        if (!close_seq(r, ok)) {
            r.place_error();
            return false;
        }
        content = Value(std::move(rest));
    } else if (c < 0) {
        return r.fail_peek(syntax::eof_value);
    } else {
        return r.peek_invalid_type(internally_tagged_expecting(d.name));
    }
    std::string err;
    // The held members are interpreted under BufferedRules; an error there is placed at the end of
    // the value.
    if (internal_content<T>(k, content, out, err)) return true;
    r.fail_unplaced(std::move(err));
    r.place_error();
    return false;
}

// Its address keys the list length hints of element type E.
template <class E>
inline constexpr char list_key = 0;

template <class T>
bool from_text_reader(TextReader& r, T& out) {
    if constexpr (std::is_same_v<T, Value>) {
        return r.read_value(out);
    } else if constexpr (Described<T>) {
        constexpr int kind = kind_of<T>;
        if constexpr (kind == 1) {
            return record_from_text(r, out);
        } else if constexpr (kind == 2) {
            return enumeration_from_text(r, out);
        } else if constexpr (kind == 3) {
            // Externally and internally tagged unions are read in one pass; adjacently tagged and
            // untagged unions, like custom types, are read whole into a Value first.
            if constexpr (description_of<T>.tagging == Tagging::external) {
                return external_union_from_text(r, out);
            } else if constexpr (description_of<T>.tagging == Tagging::internal) {
                return internal_union_from_text(r, out);
            } else {
                return buffered_from_text(r, out);
            }
        } else {
            return buffered_from_text(r, out);
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        const int c = r.skip_ws();
        bool ok;
        // The first character decides the word, and parse_ident checks the rest of it.
        if (c == 't') {
            r.eat();
            ok = r.parse_ident("rue");
            out = true;
        } else if (c == 'f') {
            r.eat();
            ok = r.parse_ident("alse");
            out = false;
        } else if (c < 0) {
            return r.fail_peek(syntax::eof_value);
        } else {
            ok = r.peek_invalid_type("a boolean");
        }
        return ok;
    } else if constexpr (is_integer<T> || std::is_floating_point_v<T>) {
        const int c = r.skip_ws();
        if (c < 0) return r.fail_peek(syntax::eof_value);
        // Only '-' or a digit can start a number; anything else is a type error naming the wanted
        // type, such as "u8" or "f32".
        if (c != '-' && (c < '0' || c > '9')) {
            if constexpr (is_integer<T>) return r.peek_invalid_type(integer_name<T>());
            else return r.peek_invalid_type(float_name<T>());
        }
        Number n;
        if (!r.parse_number(n)) return false;
        std::string err;
        bool ok;
        if constexpr (is_integer<T>) ok = integer_from(n, out, err);
        else ok = float_from(n, out, err);
        if (ok) return true;
        // A range error is placed right after the number that caused it.
        r.fail_unplaced(std::move(err));
        r.place_error();
        return false;
    } else if constexpr (std::is_same_v<T, std::string>) {
        const int c = r.skip_ws();
        if (c == '"') {
            r.eat();
            return r.parse_string_into(out);
        }
        if (c < 0) return r.fail_peek(syntax::eof_value);
        return r.peek_invalid_type("a string");
    } else if constexpr (is_optional<T>::value) {
        // Only 'n' counts as null; anything else, end of text included, is read as the contained
        // type, which reports the error.
        if (r.skip_ws() == 'n') {
            r.eat();
            if (!r.parse_ident("ull")) return false;
            out.reset();
            return true;
        }
        return from_text_reader(r, out.emplace());
    } else if constexpr (is_vector<T>::value) {
        if (!open_container(r, '[', "a sequence")) return false;
        out.clear();
        // Room for as many elements as the last list of this type had (at most a few kilobytes'
        // worth), or for a few: lists are mostly short, and siblings mostly alike.
        using E = typename T::value_type;
        // The most a hint may ask for: 512 for 8-byte elements, and never less than 4, so
        // 2000-byte elements still get 4.
        constexpr std::size_t most = std::max<std::size_t>(4, 4096 / sizeof(E));
        const void* key = &list_key<E>;
        bool first = true, ok = true;
        for (;;) {
            const int h = r.has_next_element(first);
            if (h <= 0) {
                ok = h == 0;
                break;
            }
            // Room is reserved only at the first element, so an empty list allocates nothing. The
            // hint is shared by every list of element type E, and at least 4 slots are reserved.
            if (out.capacity() == 0) out.reserve(std::max<std::size_t>(4, r.list_length_hint(key, most)));
            if (!from_text_reader(r, out.emplace_back())) {
                ok = false;
                break;
            }
        }
        // Only a list read without error updates the hint for its element type.
        if (ok) r.note_list_length(key, out.size());
        return close_container(r, '[', ok);
    } else if constexpr (is_string_map<T>::value) {
        if (!open_container(r, '{', "a map")) return false;
        out.clear();
        bool first = true, ok = true;
        for (;;) {
            const int h = r.has_next_key(first);
            if (h <= 0) {
                ok = h == 0;
                break;
            }
            r.eat();
            std::string_view k;
            if (!r.parse_string(k)) {
                ok = false;
                break;
            }
            std::string key(k);
            typename T::mapped_type m{};
            if (!r.object_colon() || !from_text_reader(r, m)) {
                ok = false;
                break;
            }
            // For repeated keys the last value wins.
            out.insert_or_assign(std::move(key), std::move(m));
        }
        return close_container(r, '{', ok);
    } else if constexpr (is_pair_or_tuple<T>::value) {
        constexpr std::size_t n = std::tuple_size_v<T>;
        if (!open_container(r, '[', tuple_of_size(n))) return false;
        bool first = true, ok = true;
        std::size_t i = 0;
        std::apply(
            [&](auto&... e) {
                (([&] {
                     if (!ok) return;
                     const int h = r.has_next_element(first);
                     // A short array fails at the first member without an element, for example a
                     // pair from [1] gives "invalid length 1, expected a tuple of size 2"; surplus
                     // elements fail in the closing checks.
                     if (h < 0) ok = false;
                     else if (h == 0) ok = r.fail_unplaced(messages::invalid_length(i, tuple_of_size(n)));
                     else ok = from_text_reader(r, e);
                     ++i;
                 }()),
                 ...);
            },
            out);
        return close_container(r, '[', ok);
    } else {
        static_assert(sizeof(T) == 0, "no JSON reading for this type: describe it");
    }
}

}  // namespace vob::json::detail
