// Data-science version 9: rooms and commits of the version 9 node model, compiled with table
// leaves validated by validation generation 6 and Snowflake imports refused; and the upgrade of a
// version 8 room (upgrade.cpp: every node, of the configuration and of each commit, into the
// version 9 node model; "enableForceSparkValidation" false).
#pragma once

#include "vob/data_science/records.hpp"
#include "vob/data_science/v8/version.hpp"

namespace vob::data_science::v9 {

inline constexpr node_model::NodeCompilerPolicy policy{
    .validate_table = &node_model::validate_with_generation_6,
    .drop_invalid_rows_refusal = "Validation for table node within a V9 DCR does not support dropping invalid rows",
    .dependencies = {},
    .dataset_sink = {},
    .compile_snowflake_import = nullptr,
    .snowflake_import_refusal = "Snowflake import connector nodes are not supported in v9",
};

struct Version : node_model::NodeModelVersion<9, policy> {
    static Room upgrade(v8::Version::Room room);
};

}  // namespace vob::data_science::v9
