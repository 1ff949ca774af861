// The node compiler of data-science version 16: version 15's (v15/node_compiler.hpp) with the
// table leaves validated by validation generation 15 (qj_validation 0.2.1). Nothing else differs.
#pragma once

#include <optional>

#include "vob/base/error.hpp"
#include "vob/data_science/node_model/node_compiler.hpp"
#include "vob/data_science/node_model/snowflake_import.hpp"
#include "vob/data_science/v15/node_compiler.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v16 {

using node_model::Elements;
using node_model::NodeMap;
using node_model::NodeV9;
using node_model::WorkerProtocols;

namespace policies {
inline constexpr node_model::NodeCompilerPolicy v16 = [] {
    node_model::NodeCompilerPolicy policy = v15::policies::v15;
    policy.validate_table = &node_model::validate_with_package<validation::add_nodes_v15>;
    return policy;
}();
}  // namespace policies

// Appends the elements of `node` as version 16 compiles it (see node_model for the kinds).
error::Result<void> add_node_configuration_elements(
    NodeV9 node, Elements& elements, const WorkerProtocols& specifications, const NodeMap& nodes,
    bool force_spark_validation,
    std::optional<proto::compute_container::ProxyConfiguration> proxy_configuration = std::nullopt);

}  // namespace vob::data_science::v16
