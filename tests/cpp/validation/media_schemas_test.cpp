// The standard dataset rules of the media families, as the validation nodes write them.
#include "vob/validation/media_schemas.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vob/json/json.hpp"

namespace {

namespace schemas = vob::validation;
using vob::models::format_types::v0::FormatType;
using vob::models::format_types::v0::HashingAlgorithm;

// The user_id column that config_text puts first in every expected schema, so unique key "0,1"
// pairs user_id with the family's own first column.
std::string user_id = R"({"name":"user_id","formatType":"STRING","allowNull":false})";

// Serialises the rules as the validation nodes write them: a copy of the config goes through
// with_hash_format_if_required, so the caller's config is not the one passed to that step.
std::string written(const vob::models::validation_config::ValidationConfig& config) {
    return vob::json::to_text(vob::models::validation_config::ValidationConfig(config).with_hash_format_if_required());
}

// Builds the expected v0 JSON: user_id, then the given columns, then a single unique key over the
// given column indices. For example, segment with key "0,1" gives a key over user_id and segment,
// and demographics with key "0" gives a key over user_id alone.
std::string config_text(const std::string& columns, const std::string& key) {
    return R"({"version":"v0","config":{"columns":[)" + user_id + "," + columns +
           R"(],"table":{"uniqueness":{"uniqueKeys":[{"columns":[)" + key + "]}]}}}}";
}

TEST(MediaSchemas, WrittenRules) {
    std::string embeddings;
    // Twelve nullable FLOAT columns e0 to e11. Each starts with a comma, so the string can follow
    // the scope column directly.
    for (int i = 0; i < 12; ++i) {
        embeddings += R"(,{"name":"e)" + std::to_string(i) + R"(","formatType":"FLOAT","allowNull":true})";
    }
    const std::string scope = R"({"name":"scope","formatType":"STRING","allowNull":true})";
    const std::string required_scope = R"({"name":"scope","formatType":"STRING","allowNull":false})";
    using enum schemas::EmbeddingsScope;
    // Each case pairs a builder call with its exact expected text. The hashed email case already
    // expects HASH_SHA256_HEX from the builder itself, so the hash-format step has nothing left to
    // rewrite.
    const struct {
        const char* label;
        vob::models::validation_config::ValidationConfig config;
        std::string json;
    } cases[] = {
        {"matching STRING", schemas::matching_validation_config(FormatType::String, std::nullopt),
         config_text(R"({"name":"matching_id","formatType":"STRING","allowNull":false})", "0,1")},
        {"matching EMAIL", schemas::matching_validation_config(FormatType::Email, std::nullopt),
         config_text(R"({"name":"matching_id","formatType":"EMAIL","allowNull":false})", "0,1")},
        {"matching EMAIL hashed", schemas::matching_validation_config(FormatType::Email, HashingAlgorithm::Sha256Hex),
         config_text(R"({"name":"matching_id","formatType":"HASH_SHA256_HEX","allowNull":false})", "0,1")},
        {"segments", schemas::segments_validation_config(),
         config_text(R"({"name":"segment","formatType":"STRING","allowNull":false})", "0,1")},
        {"demographics", schemas::demographics_validation_config(),
         config_text(R"({"name":"age","formatType":"STRING","allowNull":true},)"
                     R"({"name":"gender","formatType":"STRING","allowNull":true})",
                     "0")},
        {"embeddings 0", schemas::embeddings_validation_config(0, Nullable), config_text(scope, "0,1")},
        {"embeddings 12", schemas::embeddings_validation_config(12, Nullable), config_text(scope + embeddings, "0,1")},
        {"embeddings 0, scope required", schemas::embeddings_validation_config(0, Required),
         config_text(required_scope, "0,1")},
        {"embeddings 12, scope required", schemas::embeddings_validation_config(12, Required),
         config_text(required_scope + embeddings, "0,1")},
    };
    // Each case is compared twice: once after the hash-format step and once serialised directly.
    // Both must give the same text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(written(c.config), c.json);
        EXPECT_EQ(vob::json::to_text(c.config), c.json);  // nothing for the hash-format step to change
    }
}

TEST(MediaSchemas, EmbeddingColumns) {
    // Twelve embeddings give user_id, scope and e0 to e11, which is 14 columns. The last column
    // sits at index 13.
    const auto config = schemas::embeddings_validation_config(12, schemas::EmbeddingsScope::Nullable);
    // std::get throws std::bad_variant_access if the builder returns any alternative other than
    // ValidationConfigV0.
    const auto& columns = std::get<vob::models::validation_config::v0::ValidationConfigV0>(config).columns;
    ASSERT_EQ(columns.size(), 14u);
    EXPECT_EQ(columns[13].name, "e11");
}

}  // namespace
