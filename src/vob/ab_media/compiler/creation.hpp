// The creation of an RA-vazev room of any compute version: the request's switches become the
// room's feature list, and the request says which datasets a data lab must provide (the room's
// consumer requirements). The compute definition keeps everything else of the request.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vob/ab_media/records.hpp"
#include "vob/base/error.hpp"
#include "vob/models/consumer_requirements.hpp"

namespace vob::ab_media::compiler {

struct Creation {
    std::vector<std::string> features;
    models::feature::ConsumerRequirements consumes;
};

// A dataset flag of the requirements.
models::feature::RequirementFlag dataset_flag(std::string name);

// The features and requirements of a creation request. Versions 0 and 1 know neither the
// dropping of invalid rows nor the validation of publisher datasets.
template <unsigned V>
error::Result<Creation> create(const records::CreateAbMediaRecord<V>& r) {
    std::vector<std::string> features;
    const auto add_if = [&](bool condition, std::string_view flag) {
        if (condition) features.emplace_back(flag);
    };
    add_if(r.enable_lookalike_audiences, "ENABLE_LOOKALIKE_AUDIENCES");
    add_if(r.enable_insights, "ENABLE_INSIGHTS");
    add_if(r.enable_remarketing, "ENABLE_REMARKETING");
    add_if(r.enable_rate_limiting_on_publish_dataset.value_or(true), "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET");
    add_if(r.enable_hide_absolute_values_from_insights, "ENABLE_HIDE_ABSOLUTE_AUDIENCE_SIZES");
    add_if(r.model_evaluation.has_value(), "ENABLE_MODEL_PERFORMANCE_EVALUATION");
    add_if(r.enable_debug_mode, "ENABLE_DEBUG_MODE");
    add_if(r.enable_data_partner, "ENABLE_DATA_PARTNER");
    add_if(true, "ENABLE_TIMER_REPORT");
    add_if(true, "ENABLE_EXCLUDE_SEED_AUDIENCE");
    add_if(r.enable_advertiser_audience_download.value_or(false), "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD");
    add_if(r.enable_rule_based_audiences, "ENABLE_RULE_BASED_AUDIENCES");
    add_if(V >= 2 && r.enable_drop_invalid_rows, "ENABLE_DROP_INVALID_ROWS");
    add_if(V >= 2, "ENABLE_PUBLISHER_DATASET_VALIDATION");
    // The flags of the validation fixes that a version's rooms carry.
    add_if(V >= 3, "FIXED_VALIDATION_DROP_DUPLICATES_BUG");
    add_if(V >= 5, "FIXED_VALIDATION_DROP_DUPLICATES_BUG_PANDAS");

    using models::feature::RequirementFlag;
    using models::feature::RequirementOp;
    std::vector<RequirementFlag> optional;
    if (V >= 2) optional.push_back(RequirementFlag::from_supported("DROP_INVALID_ROWS"));
    optional.push_back(dataset_flag("DEMOGRAPHICS_DATA"));
    optional.push_back(dataset_flag("EMBEDDINGS_DATA"));
    optional.push_back(dataset_flag("SEGMENTS_DATA"));
    optional.push_back(RequirementFlag::from_supported("MULTIPLE_MATCHING_ID"));
    std::vector<RequirementOp> required{RequirementOp::has(dataset_flag("MATCHING_DATA"))};
    if (r.enable_insights) required.push_back(RequirementOp::has(dataset_flag("SEGMENTS_DATA")));
    if (r.enable_lookalike_audiences) {
        required.push_back(RequirementOp::any_of(
            {RequirementOp::has(dataset_flag("SEGMENTS_DATA")), RequirementOp::has(dataset_flag("EMBEDDINGS_DATA"))}));
    }
    auto format = RequirementFlag::from_matching_id_format(r.matching_id_format);
    if (!format) return std::unexpected(std::move(format.error()));
    required.push_back(RequirementOp::has(std::move(*format)));
    required.push_back(RequirementOp::has(RequirementFlag::from_matching_id_hashing_algorithm(r.hash_matching_id_with)));

    return Creation{std::move(features),
                    models::feature::ConsumerRequirements{.optional = std::move(optional),
                                                  .required = RequirementOp::all_of(std::move(required))}};
}

}  // namespace vob::ab_media::compiler
