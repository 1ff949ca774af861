// Small records and unions shared by the JSON tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vob/json/json.hpp"

namespace jt {

namespace json = vob::json;

// Both fields must be present; Pair appears inside the unions below, chosen by its type.
struct Pair {
    std::string a;
    std::uint32_t n = 0;
    friend bool operator==(const Pair&, const Pair&) = default;
};
constexpr auto describe(json::For<Pair>) {
    return json::record<Pair>("Pair", json::required("a", &Pair::a), json::required("n", &Pair::n));
}

struct One {
    std::string only;
    friend bool operator==(const One&, const One&) = default;
};
constexpr auto describe(json::For<One>) {
    return json::record<One>("One", json::required("only", &One::only));
}

enum class Color { Red, Green, Blue };
constexpr auto describe(json::For<Color>) {
    return json::enumeration("Color", json::item(Color::Red, "Red"), json::item(Color::Green, "Green"),
                             json::item(Color::Blue, "Blue"));
}

enum class Solo { Only };
constexpr auto describe(json::For<Solo>) {
    return json::enumeration("Solo", json::item(Solo::Only, "Only"));
}

// Every field rule, in one record.
struct Rules {
    std::string req;
    std::optional<std::int64_t> opt;
    std::optional<std::string> omitted;
    std::vector<std::string> def;
    Color color = Color::Red;
    std::vector<std::string> empty_left_out;
    std::string computed;
    friend bool operator==(const Rules&, const Rules&) = default;
};
constexpr auto describe(json::For<Rules>) {
    using T = Rules;
    // req must be present. opt is written as null when empty, while omitted is left out. def and
    // color may be missing, and color then reads as Blue from its lambda rather than the member's
    // Red. "list" is the key for empty_left_out and is skipped in output when empty. computed is
    // required and marked write-only.
    return json::record<T>("Rules", json::required("req", &T::req), json::optional("opt", &T::opt),
                           json::optional_omitted("omitted", &T::omitted),
                           json::defaulted("def", &T::def),
                           json::defaulted("color", &T::color, [] { return Color::Blue; }),
                           json::defaulted("list", &T::empty_left_out).omit_if(json::is_empty),
                           json::required("computed", &T::computed).write_only());
}

struct Unit {
    friend bool operator==(const Unit&, const Unit&) = default;
};

// Externally tagged: newtype, unit and empty-tuple alternatives, two of the same type.
struct Kind : std::variant<Pair, Unit, std::vector<std::string>, std::vector<std::string>, Color> {
    using variant::variant;
};
// The Pair, Unit and Color alternatives are chosen by type. The two vector<string> alternatives
// share a type, so they are named by index: 2 is "list" with content, and 3 is "raw" with an empty
// tuple, shown as "Raw" in errors.
constexpr auto describe(json::For<Kind>) {
    return json::tagged<Kind>("Kind", json::newtype<Pair>("pair"), json::unit<Unit>("unit"),
                              json::newtype<2>("list"), json::empty_tuple<3>("raw").in_errors_as("Raw"),
                              json::newtype<Color>("color"));
}

struct Holder {
    Kind kind;
    std::vector<Kind> kinds;
    friend bool operator==(const Holder&, const Holder&) = default;
};
constexpr auto describe(json::For<Holder>) {
    // kinds may be missing; kind may not.
    return json::record<Holder>("Holder", json::required("kind", &Holder::kind),
                                json::defaulted("kinds", &Holder::kinds));
}

// Internally tagged over records.
struct Leaf {
    bool required = false;
    friend bool operator==(const Leaf&, const Leaf&) = default;
};
constexpr auto describe(json::For<Leaf>) {
    // The member required is spelled isRequired on the wire.
    return json::record<Leaf>("Leaf", json::required("isRequired", &Leaf::required));
}
struct Node : std::variant<Leaf, Pair, Unit> {
    using variant::variant;
};
constexpr auto describe(json::For<Node>) {
    // The tag sits under "kind" inside the object itself, next to the record's own fields; Unit is
    // tagged "none".
    return json::internally_tagged<Node>("Node", "kind", json::newtype<Leaf>("leaf"),
                                         json::newtype<Pair>("pair"), json::unit<Unit>("none"));
}

// Adjacently tagged.
struct Detail : std::variant<Unit, std::string> {
    using variant::variant;
};
constexpr auto describe(json::For<Detail>) {
    // The tag goes under "type" and the content under "value"; NONE is the unit alternative and
    // TEXT carries a string.
    return json::adjacently_tagged<Detail>("Detail", "type", "value", json::unit<Unit>("NONE"),
                                           json::newtype<std::string>("TEXT"));
}

// Untagged: the first that reads wins.
struct Loose : std::variant<Pair, std::string, std::uint64_t, Unit> {
    using variant::variant;
};
constexpr auto describe(json::For<Loose>) {
    // Order decides: an object that reads as a Pair is taken as a Pair before the string or number
    // alternatives are tried, and the unit alternative comes last.
    return json::untagged<Loose>("Loose", json::newtype<Pair>(), json::newtype<std::string>(),
                                 json::newtype<std::uint64_t>(), json::unit<Unit>());
}

// Numbers of every width, a map, a tuple, a raw value.
struct Mixed {
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::int32_t i32 = 0;
    std::uint64_t u64 = 0;
    std::int64_t i64 = 0;
    float f32 = 0;
    double f64 = 0;
    std::map<std::string, bool> flags;
    std::pair<std::string, std::uint32_t> pair;
    json::Value raw;
    friend bool operator==(const Mixed&, const Mixed&) = default;
};
constexpr auto describe(json::For<Mixed>) {
    using T = Mixed;
    // Every field is defaulted, so an empty object reads as zeros, empty containers and a default
    // raw value.
    return json::record<T>("Mixed", json::defaulted("u8", &T::u8), json::defaulted("i16", &T::i16),
                           json::defaulted("i32", &T::i32), json::defaulted("u64", &T::u64),
                           json::defaulted("i64", &T::i64), json::defaulted("f32", &T::f32),
                           json::defaulted("f64", &T::f64), json::defaulted("flags", &T::flags),
                           json::defaulted("pair", &T::pair), json::defaulted("raw", &T::raw));
}

// A record refused after reading.
struct Range {
    std::int64_t low = 0;
    std::int64_t high = 0;
    friend bool operator==(const Range&, const Range&) = default;
};
constexpr auto describe(json::For<Range>) {
    // The check runs on the record after both fields are read. Low 3 with high 3 passes, while low
    // 5 with high 3 is refused as an invalid value citing the found signed value 5.
    return json::record<Range>("Range", json::required("low", &Range::low),
                               json::required("high", &Range::high))
        .checked([](const Range& r) -> json::Status {
            if (r.low <= r.high) return {};
            return std::unexpected(json::messages::invalid_value(
                json::messages::found_signed(r.low), "a low bound not above the high bound"));
        });
}

// A recursive union.
struct Expr : std::variant<std::vector<Expr>, std::vector<Expr>, std::string> {
    using variant::variant;
};
constexpr auto describe(json::For<Expr>) {
    // "or" and "and" both hold vector<Expr>, so they are told apart by index; "var" ends the
    // recursion with a name.
    return json::tagged<Expr>("Expr", json::newtype<0>("or"), json::newtype<1>("and"),
                              json::newtype<2>("var"));
}

}  // namespace jt
