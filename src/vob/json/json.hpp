// JSON for the compiler's records: declare a type once, read it from text or from a json::Value,
// write it compactly. Include this header.
//
// ==== Guide ====================================================================================
//
// 1. A record: a plain struct plus a constexpr `describe` function in the struct's namespace.
//
//      struct EnclaveSpecificationV0 {
//          std::string id;
//          std::string attestation_proto_base64;
//          std::uint32_t worker_protocol = 0;
//          friend bool operator==(const EnclaveSpecificationV0&,
//                                 const EnclaveSpecificationV0&) = default;
//      };
//      constexpr auto describe(json::For<EnclaveSpecificationV0>) {
//          using T = EnclaveSpecificationV0;
//          return json::record<T>("EnclaveSpecificationV0",          // name used in errors
//              json::required("id", &T::id),
//              json::required("attestationProtoBase64", &T::attestation_proto_base64),
//              json::required("workerProtocol", &T::worker_protocol));
//      }
//
//    Field rules (keys are matched exactly; unknown keys are skipped; a repeated key fails;
//    the record also reads from an array of its fields in order):
//      json::required(key, &T::m)            must be present (on a std::optional member: the
//                                            key must be there, null allowed)
//      json::optional(key, &T::m)            std::optional: absent/null = none; written as null
//      json::optional_omitted(key, &T::m)    same, but the key is left out when none
//      json::defaulted(key, &T::m)           absent = T{}-style default; null refused (unless
//                                            m is a std::optional); a short array form takes it
//      json::defaulted(key, &T::m, [] { return S3Provider::Aws; })   absent = that value
//    Modifiers: `.omit_if(json::is_empty)` (or any predicate on the member) leaves the key out
//    when writing; `.write_only()` writes the member but never reads it (key skipped, default).
//    After reading, `json::record<T>(...).checked([](const T& x) -> json::Status {...})` may
//    refuse the value: return std::unexpected(json::messages::invalid_value(...)).
//
// 2. A plain enumeration (a C++ enum whose variants carry nothing), written "Aws":
//
//      enum class S3Provider { Aws, Gcs };
//      constexpr auto describe(json::For<S3Provider>) {
//          return json::enumeration("S3Provider", json::item(S3Provider::Aws, "Aws"),
//                                                 json::item(S3Provider::Gcs, "Gcs"));
//      }
//
// 3. A union: a std::variant (or a struct deriving from one, for recursive types). Alternatives
//    are picked by type (if it occurs once in the variant) or by index:
//
//      struct Raw {};                       // unit and empty-tuple alternatives: empty structs
//      using InputDataType = std::variant<Raw, ZipInputDataType>;
//      constexpr auto describe(json::For<InputDataType>) {
//          return json::tagged<InputDataType>("InputDataType", json::empty_tuple<Raw>("raw"),
//                                             json::newtype<ZipInputDataType>("zip"));
//      }
//
//      struct Expr : std::variant<std::vector<Expr>, std::vector<Expr>, std::string> {
//          using variant::variant;
//      };
//      constexpr auto describe(json::For<Expr>) {
//          return json::tagged<Expr>("Expr", json::newtype<0>("or"), json::newtype<1>("and"),
//                                            json::newtype<2>("var"));
//      }
//
//    json::tagged<T>               externally tagged: {"name": content}; unit as "name"
//    json::internally_tagged<T>    {"kind": "name", ...content's own keys}; the tag may stand
//                                  anywhere (or first in an array form), the other members are
//                                  held until the value ends, then read as the content, where a
//                                  unit also reads from {} (see ValueRules / BufferedRules)
//    json::adjacently_tagged<T>    {"type": "name", "value": content}
//    json::untagged<T>             the first alternative that reads the value
//    Alternatives: json::newtype<A>("name") (one value), json::unit<A>("name") (no content),
//    json::empty_tuple<A>("name") (written {"name":[]}). Untagged ones take no name.
//    `.in_errors_as("Name")` gives the name used in "tuple variant <Union>::<Name>" texts when
//    it differs from the JSON name.
//
//    `describe` is found by argument-dependent lookup on json::For<T>, so declare it in the
//    namespace of T. A bare std::variant alias is found through its alternatives' namespace;
//    two aliases of the same variant type cannot have different descriptions (derive a struct
//    from the variant instead, as Expr above).
//
// 4. Members kept as they are: json::Value (objects keep member order and repeated keys).
//    Built-in member types: bool, std::string, (u)int8..64, float, double, std::optional,
//    std::vector, std::map<std::string, T>, std::pair / std::tuple (as arrays), json::Value,
//    and any described type.
//
// 5. Rare shapes: json::custom<T>(read, write) with
//      json::Converted<T> read(const json::Value&)  and  void write(json::Writer&, const T&).
//
// Entry points:
//      json::from_text<T>(text)   -> json::Result<T>   one whole document, errors with places
//      json::from_value<T>(value) -> json::Result<T>   errors without places
//      json::parse(text)          -> json::Result<json::Value>
//      json::to_text(x)           -> std::string       compact; writing cannot fail
//      json::append_text(out, x)                       appends to an existing string
// A json::Error converts to vob::error::CompileError with CompileError::from(error) (display
// form: message, then " at line L column C" when placed); error.debug() gives the
// Error("...", line: L, column: C) form.
// ===============================================================================================
#pragma once

#include <string>
#include <string_view>

#include "vob/json/describe.hpp"
#include "vob/json/error.hpp"
#include "vob/json/messages.hpp"
#include "vob/json/read.hpp"
#include "vob/json/text_reader.hpp"
#include "vob/json/value.hpp"
#include "vob/json/write.hpp"

namespace vob::json {

// Reads one whole document: the value, then only whitespace.
template <class T>
Result<T> from_text(std::string_view text) {
    detail::TextReader r(text);
    T out{};
    if (detail::from_text_reader(r, out) && r.finish()) return out;
    return std::unexpected(r.take_error());
}

// Reads an already-read value. Errors have no place.
template <class T>
Result<T> from_value(const Value& value) {
    T out{};
    std::string err;
    if (detail::from_dom(value, out, err)) return out;
    return std::unexpected(Error{std::move(err), 0, 0});
}

inline Result<Value> parse(std::string_view text) { return from_text<Value>(text); }

template <class T>
void append_text(std::string& out, const T& value) {
    Writer w(out);
    write(w, value);
}

template <class T>
std::string to_text(const T& value) {
    std::string out;
    append_text(out, value);
    return out;
}

}  // namespace vob::json
