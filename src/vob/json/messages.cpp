/*
 * Builds the texts of typed reading errors. Scalars are described with their value in backticks,
 * while null, arrays and objects get a bare kind word. Fixed frames ("invalid type", "invalid
 * value", "invalid length") join a found text with an expected one, alongside field and variant
 * messages and the texts a record read expects. The detail part adds the short expectation texts
 * the readers use and number_of, which copies a numeric Value into a Number. found() picks the
 * matching found_* helper by the value's kind; the other functions stand alone and share no state.
 */
#include "vob/json/messages.hpp"

#include <cmath>

#include "vob/json/error.hpp"
#include "vob/json/read.hpp"
#include "vob/json/value.hpp"
#include "vob/json/write.hpp"

namespace vob::json::messages {

std::string found_unsigned(std::uint64_t value) {
    return "integer `" + std::to_string(value) + "`";
}

std::string found_signed(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string found_float(double value) {
    std::string s = "floating point `";
    // NaN and the two infinities get fixed words; every other value is formatted by append_f64, so
    // -inf gives "floating point `-inf`".
    if (std::isnan(value)) s += "NaN";
    else if (std::isinf(value)) s += value < 0 ? "-inf" : "inf";
    else append_f64(s, value);
    s += '`';
    return s;
}

std::string found_string(std::string_view text) { return "string " + debug_quoted(text); }

std::string found(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::null: return std::string(found_null);
        // The switch picks the accessor that matches kind(), so each dereference reads the value
        // the kind says is held.
        case Value::Kind::boolean: return *value.as_bool() ? "boolean `true`" : "boolean `false`";
        case Value::Kind::unsigned_integer: return found_unsigned(*value.as_unsigned());
        case Value::Kind::signed_integer: return found_signed(*value.as_signed());
        case Value::Kind::floating: return found_float(*value.as_double());
        case Value::Kind::string: return found_string(*value.as_string());
        case Value::Kind::array: return std::string(found_sequence);
        case Value::Kind::object: return std::string(found_map);
    }
    // Reached only for a kind outside the listed enumerators, and then the text is empty.
    return {};
}

namespace {
// The frame shared by invalid_type and invalid_value: for example ("invalid type: ", "string
// \"x\"", "u8") gives "invalid type: string \"x\", expected u8".
std::string found_and_expected(std::string_view head, std::string_view found, std::string_view expected) {
    std::string s(head);
    s += found;
    s += ", expected ";
    s += expected;
    return s;
}
}  // namespace

std::string invalid_type(std::string_view found, std::string_view expected) {
    return found_and_expected("invalid type: ", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return found_and_expected("invalid value: ", found, expected);
}

// The count is written bare, without backticks: (3, "struct P with 2 elements") gives "invalid
// length 3, expected struct P with 2 elements".
std::string invalid_length(std::size_t n, std::string_view expected) {
    std::string s = "invalid length ";
    s += std::to_string(n);
    s += ", expected ";
    s += expected;
    return s;
}

std::string missing_field(std::string_view key) {
    std::string s = "missing field `";
    s += key;
    s += '`';
    return s;
}

std::string duplicate_field(std::string_view key) {
    std::string s = "duplicate field `";
    s += key;
    s += '`';
    return s;
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
    std::string s = "unknown variant `";
    s += name;
    // An empty list gives "unknown variant `x`, there are no variants"; with three or more names,
    // a comma goes before every name but the first.
    if (expected.empty()) {
        s += "`, there are no variants";
        return s;
    }
    s += "`, expected ";
    if (expected.size() == 1) {
        s += '`';
        s += expected[0];
        s += '`';
    } else if (expected.size() == 2) {
        s += '`';
        s += expected[0];
        s += "` or `";
        s += expected[1];
        s += '`';
    } else {
        s += "one of ";
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (i) s += ", ";
            s += '`';
            s += expected[i];
            s += '`';
        }
    }
    return s;
}

std::string expecting_struct(std::string_view name) {
    std::string s = "struct ";
    s += name;
    return s;
}

std::string expecting_struct_with(std::string_view name, std::size_t fields) {
    std::string s = "struct ";
    s += name;
    s += " with ";
    s += std::to_string(fields);
    // Only exactly 1 takes the singular, so 0 gives "struct P with 0 elements".
    s += fields == 1 ? " element" : " elements";
    return s;
}

}  // namespace vob::json::messages

namespace vob::json::detail {

std::string expected_in_seq(std::size_t n) {
    // n = 1 gives "1 element in sequence"; 0 and every other count take the plural.
    return std::to_string(n) + (n == 1 ? " element in sequence" : " elements in sequence");
}

std::string tuple_of_size(std::size_t n) { return "a tuple of size " + std::to_string(n); }

std::string untagged_mismatch(std::string_view name) {
    std::string s = "data did not match any variant of untagged enum ";
    s += name;
    return s;
}

std::string internally_tagged_expecting(std::string_view name) {
    std::string s = "internally tagged enum ";
    s += name;
    return s;
}

std::string adjacently_tagged_expecting(std::string_view name) {
    std::string s = "adjacently tagged enum ";
    s += name;
    return s;
}

// The accessors are tried in the order unsigned, signed, double, and the first that is set decides
// the kind; for a value that is no number, no branch runs and n comes back as default-constructed.
Number number_of(const Value& v) {
    Number n;
    if (const auto* u = v.as_unsigned()) {
        n.kind = Number::u64;
        n.u = *u;
    } else if (const auto* i = v.as_signed()) {
        n.kind = Number::i64;
        n.i = *i;
    } else if (const auto* d = v.as_double()) {
        n.kind = Number::f64;
        n.f = *d;
    }
    return n;
}

}  // namespace vob::json::detail
