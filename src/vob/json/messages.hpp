// The texts of the typed reading errors, for checks and custom readers that refuse a value with
// the same words the readers use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vob::json {
class Value;
}

namespace vob::json::messages {

// What was found: "null", "boolean `true`", "integer `5`", "floating point `1.5`",
// "string \"text\"" (the text quoted and escaped as in Error::debug), "sequence", "map".
std::string found(const Value& value);
std::string found_unsigned(std::uint64_t value);
std::string found_signed(std::int64_t value);
std::string found_float(double value);
std::string found_string(std::string_view text);
inline constexpr std::string_view found_null = "null";
inline constexpr std::string_view found_sequence = "sequence";
inline constexpr std::string_view found_map = "map";
inline constexpr std::string_view found_unit_variant = "unit variant";

// "invalid type: <found>, expected <expected>"
std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: <found>, expected <expected>"
std::string invalid_value(std::string_view found, std::string_view expected);
// "invalid length <n>, expected <expected>"
std::string invalid_length(std::size_t n, std::string_view expected);
// "missing field `<key>`", "duplicate field `<key>`"
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// "unknown variant `<name>`, expected `a`" / "`a` or `b`" / "one of `a`, `b`, `c`"
std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected);

// The texts that name what a record read expects: "struct <name>" and
// "struct <name> with <n> elements" (" element" for one).
std::string expecting_struct(std::string_view name);
std::string expecting_struct_with(std::string_view name, std::size_t fields);

}  // namespace vob::json::messages
