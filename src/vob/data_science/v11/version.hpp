// Data-science version 11 as the core sees it: rooms and commits of the version 9 node model
// compiled under the version 11 policy, and the upgrade of a version 10 room (the same values
// under version 11 names). What version 11 compiles differently from version 10 is data:
//   - table leaves are validated by validation generation 9 (qj_validation 0.1.2, one shared
//     validation environment) and may drop invalid rows;
//   - a Snowflake import is refused with a text naming version 11.
// Everything else, the table leaf's unchecked static-content specification included, is as in
// version 10.
#pragma once

#include "vob/data_science/node_model/version.hpp"
#include "vob/data_science/v10/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v11 {

namespace policies {
inline constexpr node_model::NodeCompilerPolicy v11{
    .validate_table = &node_model::validate_with_package<validation::add_nodes_v9>,
    .drop_invalid_rows_refusal = {},
    .dependencies = {},
    .dataset_sink = {},
    .compile_snowflake_import = nullptr,
    .snowflake_import_refusal = "Snowflake import connector nodes are not supported in v11",
};
}  // namespace policies

struct Version : node_model::NodeModelVersionAfter<Version, 11, policies::v11, v10::Version> {};

}  // namespace vob::data_science::v11

DATA_SCIENCE_NODE_MODEL_RECORD_NAMES(11)

// Compiled once, in version.cpp.
DATA_SCIENCE_NUMBERED_NODE_MODEL_VERSION(extern, 11);
DATA_SCIENCE_NODE_MODEL_RENAMING_UPGRADE(extern, 11);
