// The node compiler of data-science version 15: the node model's compiler (node_model/
// node_compiler.hpp) under the version 15 policy. What version 15 does differently from version 9
// is data:
//   - table leaves are validated by validation generation 14 (qj_validation 0.1.8, one shared
//     validation environment) and may drop invalid rows;
//   - a dataset sink selecting exactly one file of an archive stores it under the dataset's name;
//   - a Snowflake import is compiled into nodes of its own (node_model/snowflake_import.hpp).
#pragma once

#include "vob/data_science/node_model/node_compiler.hpp"
#include "vob/data_science/node_model/snowflake_import.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v15 {

namespace policies {
inline constexpr node_model::NodeCompilerPolicy v15{
    .validate_table = &node_model::validate_with_package<validation::add_nodes_v14>,
    .drop_invalid_rows_refusal = {},
    .dependencies = {.snowflake_import_in_container = true},
    .dataset_sink = {.name_single_file_after_dataset = true},
    .compile_snowflake_import = &node_model::compile_snowflake_import,
    .snowflake_import_refusal = {},
};
}  // namespace policies

}  // namespace vob::data_science::v15
