// The creation of an RA-vazev room of compute versions 6 and 7: the request's switches become the
// room's feature list, and the request says which datasets a data lab must provide (the room's
// consumer requirements). The compute definition keeps everything else of the request.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "vob/models/format_types.hpp"

namespace vob::ab_media::compiler {

// The members of a creation request that decide the features and requirements.
struct CreationSwitches {
    bool enable_debug_mode = false;
    bool enable_insights = false;
    bool enable_lookalike_audiences = false;
    bool enable_remarketing = false;
    bool enable_data_partner = false;
    bool enable_hide_absolute_values_from_insights = false;
    bool enable_rule_based_audiences = false;
    bool enable_drop_invalid_rows = true;
    bool model_evaluation = false;  // modelEvaluation is present
    std::optional<bool> enable_rate_limiting_on_publish_dataset;  // absent counts as on
    std::optional<bool> enable_advertiser_audience_download;      // absent counts as off
    format_types::v0::FormatType matching_id_format = format_types::v0::FormatType::String;
    std::optional<format_types::v0::HashingAlgorithm> hash_matching_id_with;
};

struct Creation {
    std::vector<std::string> features;
    feature::ConsumerRequirements consumes;
};

error::Result<Creation> create(const CreationSwitches& request);

}  // namespace vob::ab_media::compiler
