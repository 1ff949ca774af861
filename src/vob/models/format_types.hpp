// Column formats and hashing algorithms: how the values of a dataset column are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vob/json/json.hpp"

namespace vob::models::format_types::v0 {

enum class FormatType : std::uint8_t {
    String,
    Integer,
    Float,
    Email,
    DateIso8601,
    PhoneNumberE164,
    HashSha256Hex,
};

constexpr auto describe(json::For<FormatType>) {
    return json::enumeration("FormatType", json::item(FormatType::String, "STRING"),
                             json::item(FormatType::Integer, "INTEGER"),
                             json::item(FormatType::Float, "FLOAT"),
                             json::item(FormatType::Email, "EMAIL"),
                             json::item(FormatType::DateIso8601, "DATE_ISO8601"),
                             json::item(FormatType::PhoneNumberE164, "PHONE_NUMBER_E164"),
                             json::item(FormatType::HashSha256Hex, "HASH_SHA256_HEX"));
}

// The one hashing algorithm: SHA-256 digests written in hexadecimal.
enum class HashingAlgorithm : std::uint8_t { Sha256Hex };

constexpr auto describe(json::For<HashingAlgorithm>) {
    return json::enumeration("HashingAlgorithm", json::item(HashingAlgorithm::Sha256Hex, "SHA256_HEX"));
}

// The JSON name without quotation marks ("EMAIL"): the format as a JSON text value.
std::string_view name(FormatType format);
std::string_view name(HashingAlgorithm algorithm);

// The display text: the JSON text of the value, quotation marks included ("\"EMAIL\"").
std::string display(FormatType format);

}  // namespace vob::models::format_types::v0
