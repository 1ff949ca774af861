// Data-science version 14: version 13 with
//   - table leaves validated by validation generation 13 (qj_validation 0.1.7);
//   - a Snowflake import compiled into nodes of its own (node_model/snowflake_import.hpp) and
//     reached, by its dependents and in permissions, through "<id>_container";
//   - a dataset sink selecting exactly one file of an archive storing it under the dataset's name.
#pragma once

#include "vob/data_science/node_model/snowflake_import.hpp"
#include "vob/data_science/records.hpp"
#include "vob/data_science/v13/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v14 {

inline constexpr node_model::NodeCompilerPolicy policy = [] {
    node_model::NodeCompilerPolicy policy = v13::policy;
    policy.validate_table = &node_model::validate_with_package<validation::add_nodes_v13>;
    policy.dependencies = {.snowflake_import_in_container = true};
    policy.dataset_sink = {.name_single_file_after_dataset = true};
    policy.compile_snowflake_import = &node_model::compile_snowflake_import;
    policy.snowflake_import_refusal = {};
    return policy;
}();

using Version = node_model::NodeModelVersion<14, policy>;

}  // namespace vob::data_science::v14
