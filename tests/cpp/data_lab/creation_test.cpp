// Features and provided requirements of a created data lab, by compute version and switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "vob/data_lab/creation.hpp"
#include "vob/json/json.hpp"

namespace {

using namespace vob;
using data_lab::Switches;
using models::format_types::v0::FormatType;
using models::format_types::v0::HashingAlgorithm;

// Feature names indexed by row minus one, so row 6 is COMPUTE_STATISTICS and row 16
// DROP_INVALID_ROWS; because the expected rows are sorted, features_of is expected to list
// features in this table's order.
const char* const feature_texts[] = {
    "USE_ANNOTATED_PARQUET_VALIDATION", "VALIDATION_FILE_TYPE_DETECTION", "FIXED_MULTIPLE_MATCHING_ID_BUG",
    "FIXED_VALIDATION_DROP_DUPLICATES_BUG", "FIXED_VALIDATION_DROP_DUPLICATES_BUG_PANDAS", "COMPUTE_STATISTICS",
    "VALIDATE_MATCHING", "OPTIONAL_SEGMENTS_DATASET", "FIXED_DEMOGRAPHICS_NA_BUG", "FIXED_SEGMENTS_DIST_DEDUPE_BUG",
    "MDCR_DATA_NODE_NAMES", "VALIDATE_SEGMENTS", "VALIDATE_DEMOGRAPHICS", "VALIDATE_EMBEDDINGS",
    "FORCE_SPARK_VALIDATION", "DROP_INVALID_ROWS"};

// The feature rows (numbered from 1) each version always has, and those it has under their
// conditions (12 segments, 13 demographics, 14 embeddings, 15 forced Spark, 16 dropping).
struct ByVersion {
    // Inclusive range of versions that share the same rows; every version in it is tested.
    unsigned from, to;
    // Rows present whatever the switches.
    std::vector<int> always;
    // Rows present only when condition() finds their switch on.
    std::vector<int> conditional;
};
// The ranges cover versions 0 to 15 once each. Versions 0 and 1 list segments validation (row 12)
// as always present; from version 2 it depends on its switch, forced Spark (15) is conditional
// from 4 on, and dropping invalid rows (16) from 7 on.
const std::vector<ByVersion> by_version{
    {0, 1, {6, 7, 12}, {13, 14}},
    {2, 3, {6, 7, 8}, {12, 13, 14}},
    {4, 4, {6, 7, 8}, {12, 13, 14, 15}},
    {5, 5, {6, 7, 8, 9}, {12, 13, 14, 15}},
    {6, 6, {6, 7, 8, 9, 10}, {12, 13, 14, 15}},
    {7, 7, {6, 7, 8, 9, 10, 11}, {12, 13, 14, 15, 16}},
    {8, 8, {4, 6, 7, 8, 9, 10, 11}, {12, 13, 14, 15, 16}},
    {9, 12, {4, 5, 6, 7, 8, 9, 10, 11}, {12, 13, 14, 15, 16}},
    {13, 13, {3, 4, 5, 6, 7, 8, 9, 10, 11}, {12, 13, 14, 15, 16}},
    {14, 14, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {12, 13, 14, 15, 16}},
    {15, 15, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {12, 13, 14, 15, 16}},
};

// Maps each conditional row to its switch; any other row counts as present.
bool condition(int row, const Switches& s) {
    switch (row) {
        case 12: return s.has_segments;
        case 13: return s.has_demographics;
        case 14: return s.has_embeddings;
        case 15: return s.force_spark_validation;
        case 16: return s.drop_invalid_rows;
    }
    return true;
}

// Enumerates all 32 settings of the five switches: bit 0 goes to the first field in declaration
// order and bit 4 to the last, so bits = 5 turns on the first and third.
std::vector<Switches> every_switch_setting() {
    std::vector<Switches> all;
    for (unsigned bits = 0; bits < 32; ++bits) {
        all.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0});
    }
    return all;
}

TEST(DataLabCreation, FeaturesByVersionAndSwitches) {
    for (const ByVersion& range : by_version) {
        for (unsigned version = range.from; version <= range.to; ++version) {
            for (const Switches& s : every_switch_setting()) {
                // A version without a segments switch always has segments (the reader leaves
                // the switch at true).
                Switches given = s;
                // The other four switches still vary, so every setting is tried; for versions 0
                // and 1 each setting with segments off duplicates the one with segments on.
                if (version < 2) given.has_segments = true;
                // Expected rows start from the ones always present, and the conditional rows whose
                // switch holds are added.
                std::vector<int> rows = range.always;
                for (int row : range.conditional) {
                    if (condition(row, given)) rows.push_back(row);
                }
                // Sorting puts the rows in table order however the always and conditional lists
                // interleave.
                std::ranges::sort(rows);
                std::vector<std::string> expected;
                // Row numbers start at 1 and the array at 0.
                for (int row : rows) expected.emplace_back(feature_texts[row - 1]);
                // The switches are streamed as five 0/1 digits in field order so that a failure
                // names its exact setting.
                EXPECT_EQ(data_lab::features_of(version, given), expected)
                    << "version " << version << " switches " << given.has_segments << given.has_demographics
                    << given.has_embeddings << given.force_spark_validation << given.drop_invalid_rows;
            }
        }
    }
}

// Renders the provided requirements as JSON text, so one comparison checks list membership, order
// and values together.
std::string provides_json(unsigned version, const Switches& s, FormatType format, std::optional<HashingAlgorithm> hashing) {
    auto provides = data_lab::provides_of(version, s, format, hashing);
    EXPECT_TRUE(provides);
    return json::to_text(*provides);
}

// The expected JSON is built by hand and compared as text, so key order and spacing here must
// match json::to_text exactly: "name" before "details", "type" before "value", no spaces.
const std::string D = R"({"type":"DATASET"})";
const std::string S = R"({"type":"SUPPORTED"})";
std::string flag(const std::string& name, const std::string& details) {
    return R"({"name":")" + name + R"(","details":)" + details + "}";
}
std::string prop(const std::string& value) { return R"({"type":"PROPERTY","value":")" + value + R"("})"; }

TEST(DataLabCreation, ProvidedRequirements) {
    // A hashing algorithm of nullopt is rendered as UNHASHED, and Sha256Hex as SHA256_HEX.
    const std::string unhashed = flag("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", prop("UNHASHED"));
    const std::string hashed = flag("MATCHING_DATA_USER_ID_HASHING_ALGORITHM", prop("SHA256_HEX"));
    const std::string string_format = flag("MATCHING_DATA_USER_ID_FORMAT", prop("STRING"));
    const std::string matching = flag("MATCHING_DATA", D), segments = flag("SEGMENTS_DATA", D);
    const std::string multiple = flag("MULTIPLE_MATCHING_ID", S), drop = flag("DROP_INVALID_ROWS", S);
    // Switches are given positionally, in the same field order every_switch_setting uses.
    const Switches none{false, false, false, false, false};
    const Switches all{true, true, true, true, true};
    struct Case {
        unsigned version;
        Switches switches;
        FormatType format;
        std::optional<HashingAlgorithm> hashing;
        std::string expected;
    };
    // The optional list always keeps the order matching, segments, demographics, embeddings, id
    // format, hashing; required holds MULTIPLE_MATCHING_ID from version 1 on and DROP_INVALID_ROWS
    // only when that switch is on from version 7 on.
    const Case cases[] = {
        // Version 0 requires nothing; versions 0 and 1 always offer segments.
        {0, {true, false, false, false, false}, FormatType::String, std::nullopt,
         R"({"optional":[)" + matching + "," + segments + "," + string_format + "," + unhashed + R"(],"required":[]})"},
        {1, {true, false, false, false, false}, FormatType::String, std::nullopt,
         R"({"optional":[)" + matching + "," + segments + "," + string_format + "," + unhashed + R"(],"required":[)" +
             multiple + "]}"},
        // From version 2 on segments follow their switch.
        {2, none, FormatType::String, std::nullopt,
         R"({"optional":[)" + matching + "," + string_format + "," + unhashed + R"(],"required":[)" + multiple + "]}"},
        // Dropping invalid rows is a required capability from version 7 on, never before.
        {6, all, FormatType::Email, HashingAlgorithm::Sha256Hex,
         R"({"optional":[)" + matching + "," + segments + "," + flag("DEMOGRAPHICS_DATA", D) + "," +
             flag("EMBEDDINGS_DATA", D) + "," + flag("MATCHING_DATA_USER_ID_FORMAT", prop("EMAIL")) + "," + hashed +
             R"(],"required":[)" + multiple + "]}"},
        {15, all, FormatType::Email, HashingAlgorithm::Sha256Hex,
         R"({"optional":[)" + matching + "," + segments + "," + flag("DEMOGRAPHICS_DATA", D) + "," +
             flag("EMBEDDINGS_DATA", D) + "," + flag("MATCHING_DATA_USER_ID_FORMAT", prop("EMAIL")) + "," + hashed +
             R"(],"required":[)" + multiple + "," + drop + "]}"},
        {15, none, FormatType::String, std::nullopt,
         R"({"optional":[)" + matching + "," + string_format + "," + unhashed + R"(],"required":[)" + multiple + "]}"},
        {7, {false, false, true, false, true}, FormatType::PhoneNumberE164, std::nullopt,
         R"({"optional":[)" + matching + "," + flag("EMBEDDINGS_DATA", D) + "," +
             flag("MATCHING_DATA_USER_ID_FORMAT", prop("PHONE_NUMBER_E164")) + "," + unhashed + R"(],"required":[)" +
             multiple + "," + drop + "]}"},
    };
    for (const Case& c : cases) {
        // The version is streamed because two cases share version 15.
        EXPECT_EQ(provides_json(c.version, c.switches, c.format, c.hashing), c.expected) << "version " << c.version;
    }
}

}  // namespace
