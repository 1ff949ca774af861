// Data-science version 14 as the core sees it: version 13's compile (v13/version.hpp) with
//   - table leaves validated by validation generation 13 (qj_validation 0.1.7);
//   - a Snowflake import compiled into nodes of its own (node_model/snowflake_import.hpp) and
//     reached, by its dependents and in permissions, through "<id>_container";
//   - a dataset sink selecting exactly one file of an archive storing it under the dataset's name;
// and the upgrade of a version 13 room. Version 15 differs from it only in the validation
// generation and in not looking up a table leaf's static-content specification.
#pragma once

#include "vob/data_science/node_model/snowflake_import.hpp"
#include "vob/data_science/node_model/version.hpp"
#include "vob/data_science/v13/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v14 {

namespace policies {
inline constexpr node_model::NodeCompilerPolicy v14 = [] {
    node_model::NodeCompilerPolicy policy = v13::policies::v13;
    policy.validate_table = &node_model::validate_with_package<validation::add_nodes_v13>;
    policy.dependencies = {.snowflake_import_in_container = true};
    policy.dataset_sink = {.name_single_file_after_dataset = true};
    policy.compile_snowflake_import = &node_model::compile_snowflake_import;
    policy.snowflake_import_refusal = {};
    return policy;
}();
}  // namespace policies

struct Version : node_model::NodeModelVersionAfter<Version, 14, policies::v14, v13::Version> {};

}  // namespace vob::data_science::v14

DATA_SCIENCE_NODE_MODEL_RECORD_NAMES(14)

// Compiled once, in version.cpp.
DATA_SCIENCE_NUMBERED_NODE_MODEL_VERSION(extern, 14);
DATA_SCIENCE_NODE_MODEL_RENAMING_UPGRADE(extern, 14);
