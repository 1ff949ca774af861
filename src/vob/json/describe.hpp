// The declaration API: how a type says what its JSON looks like. See json.hpp for the guide.
//
// A description is a constexpr value returned by a function `describe(vob::json::For<T>)` declared
// next to T, in T's own namespace (found by argument-dependent lookup). The readers and the writer
// are generic over it; nothing here runs at start-up.
#pragma once

#include <concepts>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace vob::json {

class Value;
class Writer;

// Tag type through which descriptions are found: `constexpr auto describe(json::For<T>)`.
template <class T>
struct For {};

// The outcome of a check or of a custom conversion: nothing, or the message of the failure.
// Build messages with the helpers of messages.hpp (invalid_value, invalid_type, ...).
using Status = std::expected<void, std::string>;
template <class T>
using Converted = std::expected<T, std::string>;

namespace detail {
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_variant : std::false_type {};
template <class... Ts>
struct is_variant<std::variant<Ts...>> : std::true_type {};

// The std::variant a described union type is or derives from.
template <class... Ts>
std::variant<Ts...> variant_base_of(const std::variant<Ts...>&);
template <class T>
using variant_base = decltype(variant_base_of(std::declval<const T&>()));

template <class T, class V>
struct index_in;
template <class T, class... Ts>
struct index_in<T, std::variant<Ts...>> {
    static constexpr std::size_t count = (std::size_t{std::is_same_v<T, Ts>} + ... + 0);
    static_assert(count == 1, "the alternative type must occur exactly once in the variant; "
                              "select it by index instead (json::newtype<I>, json::unit<I>, ...)");
    static constexpr std::size_t value = [] {
        constexpr bool same[] = {std::is_same_v<T, Ts>...};
        std::size_t i = 0;
        while (!same[i]) ++i;
        return i;
    }();
};

struct ValueInit {
    template <class M>
    constexpr M make() const { return M{}; }
};
template <class F>
struct MakeWith {
    F f;
    template <class M>
    constexpr M make() const { return f(); }
};
struct NeverOmit {
    template <class M>
    constexpr bool operator()(const M&) const { return false; }
};
struct OmitNone {
    template <class M>
    constexpr bool operator()(const M& m) const { return !m.has_value(); }
};
struct NoCheck {};
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Record fields

enum class Rule : unsigned char {
    required,   // must be present; in the array form its element must be there
    optional,   // std::optional member: absent or null read as no value; array element required
    defaulted,  // absent (or missing at the end of the array form) takes the default; null is
                // refused unless the member itself accepts null (std::optional)
};

template <class Owner, class M, class Default = detail::ValueInit, class Omit = detail::NeverOmit>
struct Field {
    using owner_type = Owner;
    using member_type = M;

    std::string_view key;
    M Owner::*member;
    Rule rule;
    bool readable = true;  // false: written, never read (its key is skipped like an unknown one)
    Default make_default{};
    Omit omit{};  // omit(value) true: the key is left out when writing

    // Left out when writing while `pred(member)` holds, e.g. `.omit_if(json::is_empty)`.
    template <class P>
    constexpr Field<Owner, M, Default, P> omit_if(P pred) const {
        return {key, member, rule, readable, make_default, pred};
    }
    // Written but never read: the key is skipped on reading, the member takes its default, and
    // the array form has no element for it.
    constexpr Field write_only() const {
        Field f = *this;
        f.readable = false;
        return f;
    }
};

// Must be present (in the array form: its element must be there).
template <class Owner, class M>
constexpr Field<Owner, M> required(std::string_view key, M Owner::*member) {
    return {key, member, Rule::required};
}

// A std::optional member: absent or null reads as no value; written as null when it has none.
// In the array form its element must be there (null for no value).
template <class Owner, class M>
constexpr Field<Owner, M> optional(std::string_view key, M Owner::*member) {
    static_assert(detail::is_optional<M>::value, "json::optional needs a std::optional member");
    return {key, member, Rule::optional};
}

// Like optional, but the key is left out when writing a member without a value.
template <class Owner, class M>
constexpr Field<Owner, M, detail::ValueInit, detail::OmitNone> optional_omitted(
    std::string_view key, M Owner::*member) {
    static_assert(detail::is_optional<M>::value,
                  "json::optional_omitted needs a std::optional member");
    return {key, member, Rule::optional, true, {}, {}};
}

// Absent takes the member type's value-initialised default (empty text, empty list, 0, false,
// the first enumerator, no value); null is refused unless the member is a std::optional.
template <class Owner, class M>
constexpr Field<Owner, M> defaulted(std::string_view key, M Owner::*member) {
    return {key, member, Rule::defaulted};
}

// Absent takes `make()`, a constexpr callable without arguments returning the default.
template <class Owner, class M, class F>
constexpr Field<Owner, M, detail::MakeWith<F>> defaulted(std::string_view key, M Owner::*member,
                                                         F make) {
    return {key, member, Rule::defaulted, true, detail::MakeWith<F>{make}, {}};
}

// Predicate for omit_if: an empty text, list or map.
inline constexpr auto is_empty = [](const auto& v) { return v.empty(); };

// ---------------------------------------------------------------------------------------------
// Records

template <class T, class Check, class... Fs>
struct RecordDesc {
    using type = T;
    std::string_view name;
    std::tuple<Fs...> fields;
    Check check{};

    // Runs after a successful read: `Status check(const T&)`. A failure ends the read with the
    // returned message (positioned like the reader's own type errors).
    template <class C>
    constexpr RecordDesc<T, C, Fs...> checked(C c) const {
        return {name, fields, c};
    }
};

// A record: a struct read from an object (keys in any order, unknown keys skipped) or from an
// array of its readable fields in order, written as an object with the keys in field order.
// `name` is the type name in the readers' texts ("struct <name>", "struct <name> with 3 elements").
template <class T, class... Fs>
constexpr RecordDesc<T, detail::NoCheck, Fs...> record(std::string_view name, Fs... fields) {
    static_assert((std::is_same_v<typename Fs::owner_type, T> && ...),
                  "every field must be a member of the record");
    return {name, std::tuple<Fs...>{fields...}, {}};
}

// ---------------------------------------------------------------------------------------------
// Plain enumerations (C++ enums whose every variant has no content): written as the bare name,
// read from the name or from {"<name>":null}; externally tagged like unit variants.

template <class E>
struct Item {
    E value;
    std::string_view name;
};
template <class E>
constexpr Item<E> item(E value, std::string_view name) {
    return {value, name};
}

template <class E, std::size_t N>
struct EnumerationDesc {
    using type = E;
    std::string_view name;
    Item<E> items[N];
};
template <class E, class... Is>
constexpr EnumerationDesc<E, sizeof...(Is) + 1> enumeration(std::string_view name, Item<E> first,
                                                         Is... rest) {
    return {name, {first, rest...}};
}

// ---------------------------------------------------------------------------------------------
// Unions over std::variant (the described type is a std::variant or derives from one).

enum class Content : unsigned char {
    unit,         // no content: "name" (or {"name":null})
    newtype,      // one value: {"name": <value>}
    empty_tuple,  // declared with an empty content list: {"name":[]}
};

template <std::size_t I, Content C>
struct Alternative {
    static constexpr std::size_t index = I;
    static constexpr Content content = C;
    std::string_view name;
    // The variant's own name in "tuple variant <Union>::<name>" texts, when it is not its JSON
    // name: `json::empty_tuple<Raw>("raw").in_errors_as("Raw")`.
    std::string_view error_name{};

    constexpr Alternative in_errors_as(std::string_view n) const { return {name, n}; }
    constexpr std::string_view name_in_errors() const { return error_name.empty() ? name : error_name; }
};

// An alternative selected by its type (which must occur once in the variant) ...
template <class A, Content C>
struct AlternativeOf {
    std::string_view name;
    std::string_view error_name{};

    constexpr AlternativeOf in_errors_as(std::string_view n) const { return {name, n}; }
};
// ... or by its index in the variant.
template <class A>
constexpr AlternativeOf<A, Content::newtype> newtype(std::string_view name = {}) {
    return {name};
}
template <std::size_t I>
constexpr Alternative<I, Content::newtype> newtype(std::string_view name = {}) {
    return {name};
}
template <class A>
constexpr AlternativeOf<A, Content::unit> unit(std::string_view name = {}) {
    return {name};
}
template <std::size_t I>
constexpr Alternative<I, Content::unit> unit(std::string_view name = {}) {
    return {name};
}
template <class A>
constexpr AlternativeOf<A, Content::empty_tuple> empty_tuple(std::string_view name) {
    return {name};
}
template <std::size_t I>
constexpr Alternative<I, Content::empty_tuple> empty_tuple(std::string_view name) {
    return {name};
}

enum class Tagging : unsigned char { external, internal, adjacent, untagged };

template <class T, class... As>
struct UnionDesc {
    using type = T;
    using variant_type = detail::variant_base<T>;
    std::string_view name;
    Tagging tagging;
    std::string_view tag;      // internal and adjacent: the key holding the variant's name
    std::string_view content;  // adjacent: the key holding the content
    std::tuple<As...> alternatives;
};

namespace detail {
template <class V, class A, Content C>
constexpr auto resolve_of(AlternativeOf<A, C> a) {
    return Alternative<index_in<A, V>::value, C>{a.name, a.error_name};
}
template <class V, std::size_t I, Content C>
constexpr auto resolve_of(Alternative<I, C> a) {
    return a;
}
template <class T, class... As>
constexpr auto make_union(std::string_view name, Tagging tagging, std::string_view tag,
                          std::string_view content, As... as) {
    using V = variant_base<T>;
    return UnionDesc<T, decltype(resolve_of<V>(as))...>{name, tagging, tag, content,
                                                         {resolve_of<V>(as)...}};
}
}  // namespace detail

// Externally tagged: {"<name>": <content>}, unit variants also as the bare string "<name>".
template <class T, class... As>
constexpr auto tagged(std::string_view name, As... alternatives) {
    return detail::make_union<T>(name, Tagging::external, {}, {}, alternatives...);
}
// Internally tagged: {"<tag>":"<name>", ...the content's own keys}; content must be a record
// (or absent for unit alternatives).
template <class T, class... As>
constexpr auto internally_tagged(std::string_view name, std::string_view tag, As... alternatives) {
    return detail::make_union<T>(name, Tagging::internal, tag, {}, alternatives...);
}
// Adjacently tagged: {"<tag>":"<name>","<content>":<content>}, also [<name>, <content>].
template <class T, class... As>
constexpr auto adjacently_tagged(std::string_view name, std::string_view tag,
                                 std::string_view content, As... alternatives) {
    return detail::make_union<T>(name, Tagging::adjacent, tag, content, alternatives...);
}
// Untagged: the first alternative, in declaration order, that reads the value wins; a unit
// alternative reads from null. Names are not used.
template <class T, class... As>
constexpr auto untagged(std::string_view name, As... alternatives) {
    return detail::make_union<T>(name, Tagging::untagged, {}, {}, alternatives...);
}

// ---------------------------------------------------------------------------------------------
// Custom readers and writers, for the rare type whose JSON fits none of the shapes above.
// The value is read whole as a json::Value (from text with the reader's syntax checks) and
// handed to `read`, which returns the object or the message of a failure; `write` writes it.
//   Converted<T> read(const json::Value&);  void write(json::Writer&, const T&);

template <class T, class R, class W>
struct CustomDesc {
    using type = T;
    R read;
    W write;
};
template <class T, class R, class W>
constexpr CustomDesc<T, R, W> custom(R read, W write) {
    return {read, write};
}

// ---------------------------------------------------------------------------------------------

template <class T>
concept Described = requires { describe(For<T>{}); };

template <class T>
inline constexpr auto description_of = describe(For<T>{});

}  // namespace vob::json
