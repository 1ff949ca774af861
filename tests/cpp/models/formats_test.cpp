// Column formats, hashing algorithms and the media enclave specification.
#include <gtest/gtest.h>

#include <string>

#include "vob/models/enclave_specification.hpp"
#include "vob/models/format_types.hpp"

namespace {

namespace json = vob::json;
using vob::models::format_types::v0::FormatType;
using vob::models::format_types::v0::HashingAlgorithm;
using vob::models::enclave::EnclaveSpecificationV0;

// Reads T straight from JSON text and returns the error's display string, or "(read)" when reading
// succeeds, so each table row below compares a single string whatever the outcome.
template <class T>
std::string text_error(const std::string& text) {
    const auto r = json::from_text<T>(text);
    return r ? std::string("(read)") : r.error().display();
}

// Does the same through a parsed JSON value. The expected errors read this way carry no "at line L
// column C" suffix, unlike those read from text.
template <class T>
std::string value_error(const std::string& text) {
    const auto r = json::from_value<T>(*json::parse(text));
    return r ? std::string("(read)") : r.error().display();
}

TEST(FormatTypes, NamesBothWays) {
    EXPECT_EQ(json::from_text<FormatType>(R"("EMAIL")"), FormatType::Email);
    // A variant may also be written as a one-key map whose value is null, whether read from text
    // or from a parsed value. Writing gives the bare quoted name, as the to_text checks below
    // show.
    EXPECT_EQ(json::from_text<FormatType>(R"({"EMAIL":null})"), FormatType::Email);
    EXPECT_EQ(json::from_value<FormatType>(*json::parse(R"({"EMAIL":null})")), FormatType::Email);
    EXPECT_EQ(json::from_text<HashingAlgorithm>(R"({"SHA256_HEX":null})"), HashingAlgorithm::Sha256Hex);
    EXPECT_EQ(json::to_text(FormatType::DateIso8601), R"("DATE_ISO8601")");
    EXPECT_EQ(json::to_text(HashingAlgorithm::Sha256Hex), R"("SHA256_HEX")");
    // display gives the name with its JSON quotes and name gives it bare.
    EXPECT_EQ(vob::models::format_types::v0::display(FormatType::HashSha256Hex), "\"HASH_SHA256_HEX\"");
    EXPECT_EQ(vob::models::format_types::v0::name(FormatType::HashSha256Hex), "HASH_SHA256_HEX");
    EXPECT_EQ(json::from_text<std::optional<HashingAlgorithm>>("null"), std::nullopt);

    // The tail of every unknown-variant message for FormatType: all seven names, in the order the
    // reader lists them.
    const std::string all =
        ", expected one of `STRING`, `INTEGER`, `FLOAT`, `EMAIL`, `DATE_ISO8601`, `PHONE_NUMBER_E164`, "
        "`HASH_SHA256_HEX`";
    // Column numbers point at the last character read. `"email"` is 7 characters, so column 7, and
    // `"DATE_ISO_8601"` is 15. A second key fails at column 13, the last `l` of the first null. An
    // empty map fails at its closing brace. Numbers, booleans, arrays and null fail at their first
    // character.
    const std::pair<std::string, std::string> cases[] = {
        {R"("email")", "unknown variant `email`" + all + " at line 1 column 7"},
        {R"("DATE_ISO_8601")", "unknown variant `DATE_ISO_8601`" + all + " at line 1 column 15"},
        {R"({"EMAIL":{}})", "invalid type: map, expected unit at line 1 column 9"},
        {R"({"EMAIL":null,"STRING":null})", "expected value at line 1 column 13"},
        {"{}", "expected value at line 1 column 2"},
        {"3", "expected value at line 1 column 1"},
        {"true", "expected value at line 1 column 1"},
        {"[ ]", "expected value at line 1 column 1"},
        {"null", "expected value at line 1 column 1"},
    };
    for (const auto& [text, display] : cases) EXPECT_EQ(text_error<FormatType>(text), display) << text;
    // HashingAlgorithm's message lists only SHA256_HEX, and `"SHA256"` is 8 characters long.
    EXPECT_EQ(text_error<HashingAlgorithm>(R"("SHA256")"),
              "unknown variant `SHA256`, expected `SHA256_HEX` at line 1 column 8");

    // From a parsed value, the map shapes fail with "expected map with a single key" instead of
    // the text reader's "expected value". An integer reports "expected string or map".
    const std::pair<std::string, std::string> values[] = {
        {"{}", "invalid value: map, expected map with a single key"},
        {R"({"EMAIL":null,"STRING":null})", "invalid value: map, expected map with a single key"},
        {"3", "invalid type: integer `3`, expected string or map"},
        {R"({"EMAIL":1})", "invalid type: integer `1`, expected unit"},
        {R"("email")", "unknown variant `email`" + all},
    };
    for (const auto& [text, display] : values) EXPECT_EQ(value_error<FormatType>(text), display) << text;
}

TEST(EnclaveSpecification, ReadsAndWrites) {
    // Keys may come in any order, and an unknown key such as "extra" is ignored on reading.
    const auto spec = json::from_text<EnclaveSpecificationV0>(
        R"({"workerProtocol":1,"attestationProtoBase64":"abcd","id":"python","extra":true})");
    ASSERT_TRUE(spec.has_value());
    // Writing drops the unknown key and puts the fields in the order id, attestationProtoBase64,
    // workerProtocol.
    EXPECT_EQ(json::to_text(*spec), R"({"id":"python","attestationProtoBase64":"abcd","workerProtocol":1})");
    // A three-element JSON array is read by position in that same order.
    EXPECT_EQ(json::from_text<EnclaveSpecificationV0>(R"(["driver","abcd",0])"),
              (EnclaveSpecificationV0{"driver", "abcd", 0}));
    // 4294967295 is 2^32−1, the largest u32, and is accepted; 4294967296 in the table below is one
    // past it.
    EXPECT_EQ(json::from_value<EnclaveSpecificationV0>(*json::parse(R"(["driver","",4294967295])")),
              (EnclaveSpecificationV0{"driver", "", 4294967295u}));

    // In `["a","b",4294967296]` the ten digits take columns 10 to 19, so the error is at 19. A
    // missing field is reported at the closing brace (column 39). A duplicate key is reported at
    // the end of its second occurrence (column 14).
    const std::pair<std::string, std::string> cases[] = {
        {R"(["a","b",4294967296])", "invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
        {R"(["a","b",-1])", "invalid value: integer `-1`, expected u32 at line 1 column 11"},
        {R"(["a","b",1.0])", "invalid type: floating point `1.0`, expected u32 at line 1 column 12"},
        {R"(["a","b","1"])", "invalid type: string \"1\", expected u32 at line 1 column 12"},
        {R"({"id":"a","attestationProtoBase64":"b"})", "missing field `workerProtocol` at line 1 column 39"},
        {"{}", "missing field `id` at line 1 column 2"},
        {R"({"id":"a","id":"b"})", "duplicate field `id` at line 1 column 14"},
        {R"(["a","b"])", "invalid length 2, expected struct EnclaveSpecificationV0 with 3 elements at line 1 column 9"},
        {R"("a")", "invalid type: string \"a\", expected struct EnclaveSpecificationV0 at line 1 column 3"},
        {R"({"id":1})", "invalid type: integer `1`, expected a string at line 1 column 7"},
    };
    for (const auto& [text, display] : cases) EXPECT_EQ(text_error<EnclaveSpecificationV0>(text), display) << text;
    // Read from a value, a fourth array element is rejected with a length message that names no
    // struct.
    EXPECT_EQ(value_error<EnclaveSpecificationV0>(R"(["a","b",1,2])"),
              "invalid length 4, expected 3 elements in sequence");
}

}  // namespace
