// Data-science version 13: version 12 with
//   - table leaves validated by validation generation 11 (qj_validation 0.1.4), their
//     static-content specification looked up and its own worker protocol given to the driver
//     side of the validation;
//   - a Snowflake import refused with a text asking for version 14.
#pragma once

#include "vob/data_science/records.hpp"
#include "vob/data_science/v12/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v13 {

inline constexpr node_model::NodeCompilerPolicy policy = [] {
    node_model::NodeCompilerPolicy policy = v12::policy;
    policy.validate_table = &node_model::validate_with_package<validation::add_nodes_v11>;
    policy.snowflake_import_refusal = "Snowflake connector nodes can only be added to Zoduzizi Vuzudoruz IZA >= v14";
    policy.look_up_driver_specification = true;
    return policy;
}();

using Version = node_model::NodeModelVersion<13, policy>;

}  // namespace vob::data_science::v13
