// The arms that run a user's computation: SQL, SQLite, scripting (with its custom Python
// environment), synthetic data, and the environment nodes themselves.
#include <utility>

#include "vob/data_science/shared/steps.hpp"
#include "vob/data_science/node_model/arms.hpp"
#include "vob/data_science/node_model/snowflake_import.hpp"
#include "vob/proto/messages/sql_worker.hpp"
#include "vob/proto/messages/synth_data_worker.hpp"
#include "vob/resources/resource.hpp"
#include "vob/validation/python_env.hpp"

namespace vob::data_science::node_model::arms {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;
namespace sql = proto::compute_sql;

namespace {

// SQLite containers always get 2 GiB and a chunk cache as large as the available memory.
constexpr std::uint64_t sqlite_minimum_memory = 2147483648;
constexpr float sqlite_chunk_cache_ratio = 1.0f;

}  // namespace

// Each dependency resolves to its node ids: add_to_dependencies appends them to `dependencies` and
// returns the main id, which the table mapping uses. A single worker element holds the encoded SQL
// configuration and has Zip output.
error::Result<void> compile_sql(const NodeV9& node, const SqlComputationNode& node_sql, const NodeCompilation& c) {
    std::vector<std::string> dependencies;
    std::vector<shared::ResolvedTableMapping> mappings;
    mappings.reserve(node_sql.dependencies.size());
    for (const auto& mapping : node_sql.dependencies) {
        auto ids = resolve(mapping.node_id, c);
        if (!ids) return std::unexpected(ids.error());
        std::string main_id = std::move(*ids).add_to_dependencies(dependencies);
        mappings.push_back({mapping.node_id, std::move(main_id), {}, mapping.table_name});
    }
    std::optional<sql::PrivacySettings> privacy;
    // Privacy settings are sent only when the node has a filter; they carry the filter's minimum
    // row count.
    if (node_sql.privacy_filter) privacy = sql::PrivacySettings{node_sql.privacy_filter->minimum_rows_count};
    const auto configuration =
        shared::construct_sql_worker_configuration(node_sql.statement, privacy, mappings);
    // The specification is looked up after every dependency has resolved, so an unknown node is
    // reported before a missing specification.
    auto enclave = find_specification(c.specifications, node_sql.specification_id);
    if (!enclave) return std::unexpected(enclave.error());
    return append(c.elements, worker_element(node.id, node.name, sql::encode_sql_worker_configuration(configuration),
                                             std::move(dependencies), dr::ComputeNodeOutputFormat::Zip, *enclave));
}

// Makes two elements: a static "<id>_configuration" under the driver specification and a
// "<id>_container" under the SQLite worker specification. Example: node id "q", name "Q", one
// table from node "sales" gives the command {"run-sql-worker", "--input", "sales", "--config",
// "Q_configuration"}, with "sales" mounted from that table's dependency and "Q_configuration" from
// "q_configuration".
error::Result<void> compile_sqlite(const NodeV9& node, const SqliteComputationNode& sqlite, const NodeCompilation& c) {
    auto driver = find_specification(c.specifications, sqlite.static_content_specification_id);
    if (!driver) return std::unexpected(driver.error());
    auto mappings = construct_table_dependency_mappings(sqlite.dependencies, c.nodes, c.policy.dependencies);
    if (!mappings) return std::unexpected(mappings.error());
    const auto configuration = shared::construct_sql_worker_configuration(sqlite.statement, {}, *mappings);
    const std::string configuration_id = node.id + "_configuration";
    const std::string configuration_name = node.name + "_configuration";
    if (auto appended = append(c.elements, static_element(configuration_id, configuration_name,
                                                          sql::encode_sql_worker_configuration(configuration), *driver));
        !appended) {
        return appended;
    }
    auto worker = find_specification(c.specifications, sqlite.sqlite_specification_id);
    if (!worker) return std::unexpected(worker.error());

    cc::StaticImage image{.command = {"run-sql-worker"}};
    for (const auto& mapping : *mappings) {
        // Input names are node names that appear in the command after "--input", so they must pass
        // the argument check; a name such as "-x" would otherwise be read as an option.
        const std::string& input_name = c.nodes.at(mapping.node_id).name;
        if (auto path = check_command_argument(input_name, "Node name"); !path) return path;
        image.command.insert(image.command.end(), {"--input", input_name});
        image.mount_points.push_back({input_name, mapping.dependency});
    }
    if (auto path = check_command_argument(configuration_name, "Node name"); !path) return path;
    image.command.insert(image.command.end(), {"--config", configuration_name});
    image.mount_points.push_back({configuration_name, configuration_id});
    // The container's dependency ids are derived from its mounts and the table mappings.
    auto dependencies = shared::collect_container_dependency_ids(image.mount_points, *mappings);
    image.enable_logs_on_error = sqlite.enable_logs_on_error;
    image.enable_logs_on_success = sqlite.enable_logs_on_success;
    // Fixed values, independent of any setting on the node.
    image.minimum_container_memory_size = sqlite_minimum_memory;
    image.extra_chunk_cache_size_to_available_memory_ratio = sqlite_chunk_cache_ratio;
    return append(c.elements, container_element(node.id + "_container", node.name, std::move(image),
                                                std::move(dependencies), *worker));
}

// The main script goes in "<id>_main_script" and each additional script in "<id>_script_<n>",
// mounted under "code/". Python runs a wrapper that loads the user's script from
// "__main_script.py"; R runs the script itself. The container is "<id>_container" under the
// scripting specification.
error::Result<void> compile_scripting(const NodeV9& node, const ScriptingComputationNodeV9& scripting,
                                      const NodeCompilation& c, Proxy proxy) {
    auto driver = find_specification(c.specifications, scripting.static_content_specification_id);
    if (!driver) return std::unexpected(driver.error());
    const std::string main_script_id = node.id + "_main_script";

    // Dependency order: main script, additional scripts, node dependencies, then Python mounts.
    std::vector<std::string> dependencies{main_script_id};
    std::vector<cc::MountPoint> script_mounts;
    for (std::size_t n = 0; n < scripting.additional_scripts.size(); ++n) {
        const auto& script = scripting.additional_scripts[n];
        if (auto path = check_relative_path(script.name, "Script name"); !path) return path;
        // The index, not the script name, makes the id, so the second additional script of node
        // "n" is "n_script_1" whatever it is called.
        std::string id = node.id + "_script_" + std::to_string(n);
        if (auto appended = append(c.elements, static_element(id, script.name, script.content, *driver)); !appended) {
            return appended;
        }
        dependencies.push_back(id);
        script_mounts.push_back({"code/" + script.name, std::move(id)});
    }

    std::string main_file;
    std::vector<std::string> command;
    std::vector<cc::MountPoint> python_mounts;
    // Any language other than PythonOptions takes the R branch below.
    if (const auto* python = std::get_if<PythonOptions>(&scripting.scripting_language)) {
        main_file = "script.py";
        const std::string wrapped_id = node.id + "_main_script_wrapped";
        // Looked up once: the embedded files do not change while the library is loaded.
        static const std::string_view wrapper = resources::get("scripts/data_science/scripting/python_wrapper.py");
        // Under Python, the main script element holds the wrapper under the user's script name,
        // and the user's content goes to "<id>_main_script_wrapped".
        if (auto appended = append(c.elements, static_element(main_script_id, scripting.main_script.name, wrapper,
                                                              *driver));
            !appended) {
            return appended;
        }
        if (auto appended = append(c.elements, static_element(wrapped_id, scripting.main_script.name + "_wrapped",
                                                              scripting.main_script.content, *driver));
            !appended) {
            return appended;
        }
        python_mounts.push_back({"__main_script.py", wrapped_id});
        if (python->custom_virtual_environment_id) {
            const auto& environment = *python->custom_virtual_environment_id;
            // With a custom environment, the command comes from get_python_command, which also
            // receives the mounts built so far.
            command = validation::get_python_command(environment, environment, main_file, python_mounts);
        } else {
            command = {"python", "/input/" + main_file};
        }
    } else {
        main_file = "script.R";
        if (auto appended = append(c.elements, static_element(main_script_id, scripting.main_script.name,
                                                              scripting.main_script.content, *driver));
            !appended) {
            return appended;
        }
        command = {"Rscript", "/input/" + main_file};
    }

    cc::StaticImage image{.command = std::move(command)};
    // Mounted as "script.py" or "script.R", the file the command reads under /input/.
    image.mount_points.push_back({main_file, main_script_id});
    image.mount_points.insert(image.mount_points.end(), script_mounts.begin(), script_mounts.end());
    for (const auto& dependency : scripting.dependencies) {
        auto ids = get_enclave_dependency_node_ids(dependency, c.nodes, c.policy.dependencies);
        // Any lookup failure is reported as "Node not found"; the underlying error is dropped.
        if (!ids) return error::fail("Node not found");
        std::string main_id = std::move(*ids).add_to_dependencies(dependencies);
        auto input_name = get_dependency_node_name(dependency, c.nodes);
        if (!input_name) return std::unexpected(input_name.error());
        // Dependency node names become mount paths under /input/. They are not passed to the
        // command, so only the relative path check applies.
        if (auto path = check_relative_path(*input_name, "Node name"); !path) return path;
        image.mount_points.push_back({std::move(*input_name), std::move(main_id)});
    }
    // For R, python_mounts is empty, so this adds nothing.
    for (const auto& mount : python_mounts) dependencies.push_back(mount.dependency);
    image.mount_points.insert(image.mount_points.end(), python_mounts.begin(), python_mounts.end());
    image.enable_logs_on_error = scripting.enable_logs_on_error;
    image.enable_logs_on_success = scripting.enable_logs_on_success;
    image.minimum_container_memory_size = scripting.minimum_container_memory_size;
    image.extra_chunk_cache_size_to_available_memory_ratio = scripting.extra_chunk_cache_size_to_available_memory_ratio;
    image.proxy_configuration = std::move(proxy);

    // The worker specification is looked up last, after every static element has been appended.
    auto worker = find_specification(c.specifications, scripting.scripting_specification_id);
    if (!worker) return std::unexpected(worker.error());
    return append(c.elements, container_element(node.id + "_container", node.name, std::move(image),
                                                std::move(dependencies), *worker));
}

error::Result<void> compile_synthetic_data(const NodeV9& node, const SyntheticDataComputationNode& synthetic,
                                           const NodeCompilation& c) {
    auto driver = find_specification(c.specifications, synthetic.static_content_specification_id);
    if (!driver) return std::unexpected(driver.error());
    // The configuration is encoded before anything is appended. The container mounts it as
    // "config" and the resolved dependency as "input", with the configuration first in the
    // dependencies.
    const std::string configuration = proto::synth_data::encode_synth_data_worker_configuration({
        .columns = shared::construct_synth_data_columns(synthetic.columns),
        .output_original_data_statistics = synthetic.output_original_data_statistics,
        .epsilon = synthetic.epsilon,
    });
    const std::string configuration_id = node.id + "_configuration";
    if (auto appended =
            append(c.elements, static_element(configuration_id, node.name + "_configuration", configuration, *driver));
        !appended) {
        return appended;
    }
    std::vector<std::string> dependencies{configuration_id};
    auto worker = find_specification(c.specifications, synthetic.synth_specification_id);
    if (!worker) return std::unexpected(worker.error());
    auto ids = resolve(synthetic.dependency, c);
    if (!ids) return std::unexpected(ids.error());
    std::string input = std::move(*ids).add_to_dependencies(dependencies);
    cc::StaticImage image{
        .command = {"generate-synth-data"},
        .mount_points = {{"config", configuration_id}, {"input", std::move(input)}},
        .enable_logs_on_error = synthetic.enable_logs_on_error,
        .enable_logs_on_success = synthetic.enable_logs_on_success,
    };
    return append(c.elements, container_element(node.id + "_container", node.name, std::move(image),
                                                std::move(dependencies), *worker));
}

error::Result<void> compile_environment(const NodeV9& node, const EnvironmentComputationNode& environment,
                                        const NodeCompilation& c) {
    // std::get throws std::bad_variant_access when the kind holds anything other than a Python
    // environment.
    const auto& python = std::get<PythonEnvironmentComputationNode>(environment.kind);
    constexpr std::string_view missing = "no enclave specification found for '";
    auto driver = find_specification(c.specifications, python.static_content_specification_id, missing);
    if (!driver) return std::unexpected(driver.error());
    auto worker = find_specification(c.specifications, python.scripting_specification_id, missing);
    if (!worker) return std::unexpected(worker.error());
    // These suffixes of the node id are refused because the environment builders append nodes
    // under them.
    if (auto allowed = check_ids_not_reserved(node.id, {"_env_creation_script", "_env_requirements", "_env_create",
                                                        "_env_report", "_env_activation_script"});
        !allowed) {
        return allowed;
    }
    // The environment every Snowflake import brings is always the same: built once, copied onto
    // the enclaves of each compile.
    if (node.id == snowflake_environment_id && python.requirements_txt_content == snowflake_requirements &&
        !python.minimum_container_memory_size && !python.extra_chunk_cache_size_to_available_memory_ratio) {
        static const validation::PrebuiltPythonEnv snowflake_environment =
            validation::prebuild_python_env(snowflake_environment_id, snowflake_requirements);
        validation::append_prebuilt_python_env(snowflake_environment, c.elements,
                                               {driver->specification_id, driver->protocol},
                                               {worker->specification_id, worker->protocol});
        return {};
    }
    // Otherwise the creation elements are appended and then the activation elements; a failed
    // creation returns before any activation element is added.
    auto created = validation::add_python_env_creation(
        node.id, c.elements, python.requirements_txt_content, driver->specification_id, driver->protocol,
        worker->specification_id, worker->protocol, python.minimum_container_memory_size,
        python.extra_chunk_cache_size_to_available_memory_ratio);
    if (!created) return std::unexpected(created.error());
    return validation::add_python_env_activation(node.id, c.elements, driver->specification_id, driver->protocol);
}

}  // namespace vob::data_science::node_model::arms
