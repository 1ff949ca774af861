// Data-science version 15: version 14 with table leaves validated by validation generation 14
// (qj_validation 0.1.8, one shared validation environment), their static-content specification
// not looked up.
#pragma once

#include "vob/data_science/node_model/snowflake_import.hpp"
#include "vob/data_science/records.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v15 {

inline constexpr node_model::NodeCompilerPolicy policy{
    .validate_table = &node_model::validate_with_package<validation::add_nodes_v14>,
    .drop_invalid_rows_refusal = {},
    .dependencies = {.snowflake_import_in_container = true},
    .dataset_sink = {.name_single_file_after_dataset = true},
    .compile_snowflake_import = &node_model::compile_snowflake_import,
    .snowflake_import_refusal = {},
};

using Version = node_model::NodeModelVersion<15, policy>;

}  // namespace vob::data_science::v15
