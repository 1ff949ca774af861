/*
 * Compiles a Snowflake import connector into two computation nodes through the node compiler. The
 * first is a Python environment with the connector requirement. The second is a scripting node
 * that runs the embedded import script, with a generated JSON settings file and the schema module
 * as extra scripts. The environment is compiled first, and the script names it as its Python
 * environment. The script node takes the import node's id and name, depends on the credentials
 * node, and is the only one given the default proxy configuration.
 */
#include "vob/data_science/node_model/snowflake_import.hpp"

#include <string_view>
#include <utility>

#include "vob/json/json.hpp"
#include "vob/resources/resource.hpp"

namespace vob::data_science::node_model {

namespace cc = proto::compute_container;

std::string snowflake_settings(const SnowflakeConfig& snowflake, const std::string& credentials_id) {
    // An object of texts with its keys in byte order, as a map of them is written.
    const std::pair<std::string_view, std::string_view> settings[] = {
        {"credentialsDependency", credentials_id}, {"databaseName", snowflake.database_name},
        {"schemaName", snowflake.schema_name},     {"stageName", snowflake.stage_name},
        {"tableName", snowflake.table_name},       {"warehouseName", snowflake.warehouse_name},
    };
    std::string text;
    json::Writer writer(text);
    writer.raw('{');
    for (const auto& [key, value] : settings) {
        // After '{' the text has size 1, so the first pair gets no comma and every later pair
        // does. This relies on the writer appending straight into `text`.
        if (text.size() > 1) writer.raw(',');
        writer.string(key);
        writer.raw(':');
        writer.string(value);
    }
    writer.raw('}');
    return text;
}

error::Result<void> compile_snowflake_import(const NodeV9& node, const ImportConnectorNodeV9& import,
                                             const SnowflakeConfig& snowflake, const std::string& credentials_id,
                                             const NodeCompilation& compilation) {
    // Looked up once: the embedded files do not change while the library is loaded.
    static const std::string_view import_script = resources::get("scripts/data_science/v16/snowflake_import.py");
    static const std::string_view schema_module = resources::get("scripts/data_science/v16/compute_sql_pb2.py");
    NodeV9 environment{
        .id = std::string(snowflake_environment_id),
        .name = std::string(snowflake_environment_id),
        .kind = ComputationNodeV9{EnvironmentComputationNode{PythonEnvironmentComputationNode{
            .static_content_specification_id = std::string(snowflake_static_specification_id),
            .scripting_specification_id = import.specification_id,
            .requirements_txt_content = std::string(snowflake_requirements),
            .minimum_container_memory_size = std::nullopt,
            .extra_chunk_cache_size_to_available_memory_ratio = std::nullopt,
        }}},
    };
    // If the environment fails to compile, its error is returned and the script node is never
    // built.
    if (auto compiled = add_node_configuration_elements(std::move(environment), compilation); !compiled) {
        return compiled;
    }
    NodeV9 script{
        .id = node.id,
        .name = node.name,
        .kind = ComputationNodeV9{ScriptingComputationNodeV9{
            .static_content_specification_id = std::string(snowflake_static_specification_id),
            .scripting_specification_id = import.specification_id,
            .scripting_language = PythonOptions{std::string(snowflake_environment_id)},
            .output = "/output",
            .main_script = {std::string(snowflake_main_script_name),
                            std::string(import_script)},
            .additional_scripts = {{std::string(snowflake_config_name), snowflake_settings(snowflake, credentials_id)},
                                   {std::string(snowflake_schema_module_name),
                                    std::string(schema_module)}},
            .dependencies = {credentials_id},
            .enable_logs_on_error = true,
            .enable_logs_on_success = false,
            .minimum_container_memory_size = std::nullopt,
            .extra_chunk_cache_size_to_available_memory_ratio = std::nullopt,
        }},
    };
    // The proxy configuration goes only to the script node; the environment node is compiled
    // without one.
    return add_node_configuration_elements(std::move(script), compilation,
                                                       cc::ProxyConfiguration{cc::ProxyDefault{}});
}

}  // namespace vob::data_science::node_model
