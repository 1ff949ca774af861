// Data-science version 11: version 10 under version 11 names, compiled differently only in data:
//   - table leaves are validated by validation generation 9 (qj_validation 0.1.2, one shared
//     validation environment) and may drop invalid rows;
//   - a Snowflake import is refused with a text naming version 11.
// Everything else, the table leaf's unchecked static-content specification included, is as in
// version 10.
#pragma once

#include "vob/data_science/records.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v11 {

inline constexpr node_model::NodeCompilerPolicy policy{
    .validate_table = &node_model::validate_with_package<validation::add_nodes_v9>,
    .drop_invalid_rows_refusal = {},
    .dependencies = {},
    .dataset_sink = {},
    .compile_snowflake_import = nullptr,
    .snowflake_import_refusal = "Snowflake import connector nodes are not supported in v11",
};

using Version = node_model::NodeModelVersion<11, policy>;

}  // namespace vob::data_science::v11
