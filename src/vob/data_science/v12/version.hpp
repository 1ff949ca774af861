// Data-science version 12: version 11 with table leaves validated by validation generation 10
// (qj_validation 0.1.3) and the Snowflake refusal naming version 12.
#pragma once

#include "vob/data_science/records.hpp"
#include "vob/data_science/v11/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v12 {

inline constexpr node_model::NodeCompilerPolicy policy = [] {
    node_model::NodeCompilerPolicy policy = v11::policy;
    policy.validate_table = &node_model::validate_with_package<validation::add_nodes_v10>;
    policy.snowflake_import_refusal = "Snowflake import connector nodes are not supported in v12";
    return policy;
}();

using Version = node_model::NodeModelVersion<12, policy>;

}  // namespace vob::data_science::v12
