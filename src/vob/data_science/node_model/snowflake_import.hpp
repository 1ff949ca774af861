// The Snowflake import of the node model from version 14 on: compiled into two nodes of its own,
// a Python environment with the Snowflake connector and a Python scripting node running the
// embedded import script behind the enclave's proxy; its dependents reach it through
// "<id>_container" (DependencyRule::snowflake_import_in_container).
#pragma once

#include <string>
#include <string_view>

#include "vob/base/error.hpp"
#include "vob/data_science/node_model/node_compiler.hpp"

namespace vob::data_science::node_model {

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
std::string snowflake_settings(const SnowflakeConfig& snowflake, const std::string& credentials_id);

// Compiles a Snowflake import through `compilation`'s node compiler: the environment node, then
// the script node (behind the platform's proxy). Neither node joins the node map.
error::Result<void> compile_snowflake_import(const NodeV9& node, const ImportConnectorNodeV9& import,
                                             const SnowflakeConfig& snowflake, const std::string& credentials_id,
                                             const NodeCompilation& compilation);

}  // namespace vob::data_science::node_model
