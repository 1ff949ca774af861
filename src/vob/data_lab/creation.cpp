/*
 * Derives a data lab's feature list and provided requirements from three constant tables of rows,
 * each with a first version and a condition on the switches. features_of and provides_of filter
 * rows the same way, through for_each_applying, and keep the tables' order; provides_of also adds
 * the two matching-id flags between the datasets and the capabilities.
 */
#include "vob/data_lab/creation.hpp"

#include <array>
#include <string_view>

namespace vob::data_lab {
namespace {

using models::feature::KnownOrUnknownRequirementFlagValue;
using models::feature::RequirementFlag;
using models::feature::RequirementFlagValue;

enum class When { Always, Segments, Demographics, Embeddings, ForceSparkValidation, DropInvalidRows };

bool holds(When when, const Switches& s) {
    switch (when) {
        case When::Always: return true;
        case When::Segments: return s.has_segments;
        case When::Demographics: return s.has_demographics;
        case When::Embeddings: return s.has_embeddings;
        case When::ForceSparkValidation: return s.force_spark_validation;
        case When::DropInvalidRows: return s.drop_invalid_rows;
    }
    // Reached only for a value outside the enumerators, which then never applies.
    return false;
}

struct Row {
    std::string_view text;
    unsigned from;  // the first version the row applies to; every row applies up to the latest
    When when;
};

// A data lab's features are the rows that apply to its version and whose condition holds, in
// this order.
constexpr std::array<Row, 16> feature_rows{{
    {"USE_ANNOTATED_PARQUET_VALIDATION", 15, When::Always},
    {"VALIDATION_FILE_TYPE_DETECTION", 14, When::Always},
    {"FIXED_MULTIPLE_MATCHING_ID_BUG", 13, When::Always},
    {"FIXED_VALIDATION_DROP_DUPLICATES_BUG", 8, When::Always},
    {"FIXED_VALIDATION_DROP_DUPLICATES_BUG_PANDAS", 9, When::Always},
    {"COMPUTE_STATISTICS", 0, When::Always},
    {"VALIDATE_MATCHING", 0, When::Always},
    {"OPTIONAL_SEGMENTS_DATASET", 2, When::Always},
    {"FIXED_DEMOGRAPHICS_NA_BUG", 5, When::Always},
    {"FIXED_SEGMENTS_DIST_DEDUPE_BUG", 6, When::Always},
    {"MDCR_DATA_NODE_NAMES", 7, When::Always},
    {"VALIDATE_SEGMENTS", 0, When::Segments},
    {"VALIDATE_DEMOGRAPHICS", 0, When::Demographics},
    {"VALIDATE_EMBEDDINGS", 0, When::Embeddings},
    {"FORCE_SPARK_VALIDATION", 4, When::ForceSparkValidation},
    {"DROP_INVALID_ROWS", 7, When::DropInvalidRows},
}};

// The datasets offered, in the order of the optional list (the matching-id properties follow).
constexpr std::array<Row, 4> dataset_rows{{
    {"MATCHING_DATA", 0, When::Always},
    {"SEGMENTS_DATA", 0, When::Segments},
    {"DEMOGRAPHICS_DATA", 0, When::Demographics},
    {"EMBEDDINGS_DATA", 0, When::Embeddings},
}};

// The capabilities a room must accept, in the order of the required list.
constexpr std::array<Row, 2> capability_rows{{
    {"MULTIPLE_MATCHING_ID", 1, When::Always},
    {"DROP_INVALID_ROWS", 7, When::DropInvalidRows},
}};

template <std::size_t N, class Add>
void for_each_applying(const std::array<Row, N>& rows, unsigned version, const Switches& s, Add add) {
    for (const Row& row : rows) {
        // A row applies from its version on when its condition holds: DROP_INVALID_ROWS (from 7)
        // is added at version 7 with the switch on, but never at version 6, whatever the switch.
        if (version >= row.from && holds(row.when, s)) add(row.text);
    }
}

}  // namespace

// Version 0 with default switches gives COMPUTE_STATISTICS, VALIDATE_MATCHING and
// VALIDATE_SEGMENTS, since has_segments defaults to true.
std::vector<std::string> features_of(unsigned version, const Switches& switches) {
    std::vector<std::string> features;
    // The table's size bounds the count, so the vector never reallocates.
    features.reserve(feature_rows.size());
    for_each_applying(feature_rows, version, switches, [&](std::string_view text) { features.emplace_back(text); });
    return features;
}

error::Result<models::feature::Requirements> provides_of(unsigned version, const Switches& switches,
                                                 models::format_types::v0::FormatType matching_id_format,
                                                 std::optional<models::format_types::v0::HashingAlgorithm> hashing_algorithm) {
    models::feature::Requirements provides;
    // Room for every dataset and the two matching-id flags.
    provides.optional.reserve(dataset_rows.size() + 2);
    for_each_applying(dataset_rows, version, switches, [&](std::string_view name) {
        provides.optional.push_back(
            {std::string(name), KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::dataset())});
    });
    // The only step that can fail; the partly built requirements are then dropped.
    auto format = RequirementFlag::from_matching_id_format(matching_id_format);
    if (!format) return std::unexpected(std::move(format.error()));
    provides.optional.push_back(std::move(*format));
    // Added whether or not a hashing algorithm is set, so a successful result's optional list
    // always ends with the two matching-id flags.
    provides.optional.push_back(RequirementFlag::from_matching_id_hashing_algorithm(hashing_algorithm));
    // Capabilities go to the required list: none at version 0, MULTIPLE_MATCHING_ID from version
    // 1.
    for_each_applying(capability_rows, version, switches, [&](std::string_view name) {
        provides.required.push_back(RequirementFlag::from_supported(std::string(name)));
    });
    return provides;
}

}  // namespace vob::data_lab
