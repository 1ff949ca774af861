// The node compiler of data-science version 16: the version 9 node compiler (v9/shared/
// node_compiler.hpp) under the version 16 policy. What version 16 does differently is data:
//   - table leaves are validated by validation generation 15 and may drop invalid rows;
//   - a dataset sink selecting exactly one file of an archive stores it under the dataset's name;
//   - a Snowflake import is compiled into two nodes of its own, a Python environment with the
//     Snowflake connector and a Python scripting node running the embedded import script; its
//     dependents reach it through "<id>_container".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vob/base/error.hpp"
#include "vob/data_science/v9/shared/node_compiler.hpp"
#include "vob/validation/package_validation.hpp"
#include "vob/validation/v15/validation.hpp"

namespace vob::data_science::v16::shared {

using v9::shared::Elements;
using v9::shared::NodeCompilation;
using v9::shared::NodeCompilerPolicy;
using v9::shared::NodeMap;
using v9::shared::NodeV9;
using v9::shared::TableValidation;
using v9::shared::WorkerProtocols;

// The two nodes a Snowflake import builds for itself. Every import uses the same environment id,
// so a room with two Snowflake imports holds the environment's five nodes twice.
inline constexpr std::string_view snowflake_environment_id = "snowflake-python-environment";
inline constexpr std::string_view snowflake_requirements = "snowflake-connector-python==3.15.0";
inline constexpr std::string_view snowflake_static_specification_id = "kelvarion.driver";
inline constexpr std::string_view snowflake_main_script_name = "snowflake_import";
inline constexpr std::string_view snowflake_config_name = "snowflake-config";
inline constexpr std::string_view snowflake_schema_module_name = "compute_sql_pb2.py";

// The settings file of a Snowflake import: the five SnowflakeConfig texts and the credentials
// node's enclave id, as a compact JSON object with its keys in byte order.
std::string snowflake_settings(const v9::shared::SnowflakeConfig& snowflake, const std::string& credentials_id);

// Compiles a Snowflake import through `compilation`'s node compiler: the environment node, then
// the script node (behind the platform's proxy). Neither node joins the node map.
error::Result<void> compile_snowflake_import(const NodeV9& node, const v9::shared::ImportConnectorNodeV9& import,
                                             const v9::shared::SnowflakeConfig& snowflake,
                                             const std::string& credentials_id, const NodeCompilation& compilation);

// Table leaves validated by the package-based validation generation `build` (the leaf's upload
// node first, then the leaf), without parquet output, dropping invalid rows when the leaf asks.
template <const validation::PackageValidationBuilder& build>
error::Result<void> validate_with_package(Elements& elements, const TableValidation& table) {
    return build(elements, table.upload_id, table.leaf_id, table.config, table.driver.specification_id,
                 table.driver.protocol, table.python.specification_id, table.python.protocol,
                 /*should_write_parquet=*/false, table.force_spark, table.drop_invalid_rows);
}

namespace policies {
inline constexpr NodeCompilerPolicy v16{
    .validate_table = &validate_with_package<validation::v15::add_nodes_for_validation>,
    .drop_invalid_rows_refusal = {},
    .dependencies = {.snowflake_import_in_container = true},
    .dataset_sink = {.name_single_file_after_dataset = true},
    .compile_snowflake_import = &compile_snowflake_import,
    .snowflake_import_refusal = {},
};
}  // namespace policies

// Appends the elements of `node` as version 16 compiles it (see v9::shared for the kinds).
error::Result<void> add_node_configuration_elements(
    NodeV9 node, Elements& elements, const WorkerProtocols& specifications, const NodeMap& nodes,
    bool force_spark_validation,
    std::optional<proto::compute_container::ProxyConfiguration> proxy_configuration = std::nullopt);

}  // namespace vob::data_science::v16::shared
