// json::Value: a JSON value held in memory, as read. Used for members whose JSON is kept as it
// is, for buffered reading (untagged and internally tagged unions, custom readers) and as the
// source of json::from_value.
//
// Objects keep their members in the order read, repeated keys included, so that a value is
// written back exactly as it was read (up to whitespace and number spelling) and so that
// records read from a Value still see a repeated key. Numbers keep the reader's three kinds:
// non-negative integers as unsigned 64-bit, negative integers as signed 64-bit, everything else
// (fractions, exponents, integers beyond 64 bits, -0) as double.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vob::json {

class Value {
public:
    enum class Kind : unsigned char { null, boolean, unsigned_integer, signed_integer, floating,
                                      string, array, object };
    using Array = std::vector<Value>;
    using Member = std::pair<std::string, Value>;
    using Object = std::vector<Member>;

    Value() = default;  // null
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(std::uint64_t u) : v_(u) {}
    // Non-negative values are stored as unsigned, like the reader does.
    Value(std::int64_t i) {
        if (i >= 0) v_ = static_cast<std::uint64_t>(i);
        else v_ = i;
    }
    Value(int i) : Value(static_cast<std::int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Object o) : v_(std::move(o)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool is_null() const { return kind() == Kind::null; }
    bool is_bool() const { return kind() == Kind::boolean; }
    bool is_number() const {
        return kind() == Kind::unsigned_integer || kind() == Kind::signed_integer ||
               kind() == Kind::floating;
    }
    bool is_string() const { return kind() == Kind::string; }
    bool is_array() const { return kind() == Kind::array; }
    bool is_object() const { return kind() == Kind::object; }

    // Accessors: a null pointer when the value is of another kind.
    const bool* as_bool() const { return std::get_if<bool>(&v_); }
    const std::uint64_t* as_unsigned() const { return std::get_if<std::uint64_t>(&v_); }
    const std::int64_t* as_signed() const { return std::get_if<std::int64_t>(&v_); }
    const double* as_double() const { return std::get_if<double>(&v_); }
    const std::string* as_string() const { return std::get_if<std::string>(&v_); }
    const Array* as_array() const { return std::get_if<Array>(&v_); }
    const Object* as_object() const { return std::get_if<Object>(&v_); }
    std::string* as_string() { return std::get_if<std::string>(&v_); }
    Array* as_array() { return std::get_if<Array>(&v_); }
    Object* as_object() { return std::get_if<Object>(&v_); }

    // The first member of an object with that key, or null when there is none (or this is not an
    // object).
    const Value* find(std::string_view key) const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array,
                 Object>
        v_;
};

}  // namespace vob::json
