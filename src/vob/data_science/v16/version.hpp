// Data-science version 16: version 15 with table leaves validated by validation
// generation 15 (qj_validation 0.2.1).
#pragma once

#include "vob/data_science/records.hpp"
#include "vob/data_science/v15/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v16 {

inline constexpr node_model::NodeCompilerPolicy policy = [] {
    node_model::NodeCompilerPolicy policy = v15::policy;
    policy.validate_table = &node_model::validate_with_package<validation::add_nodes_v15>;
    return policy;
}();

using Version = node_model::NodeModelVersion<16, policy>;

}  // namespace vob::data_science::v16
