/*
 * Builds the five nodes of a Python environment E and appends them to an element list. Each node's
 * identifier is E plus a fixed suffix, so builders, lookups and mounts agree without passing ids
 * around. python_env_creation_nodes and python_env_activation_node make the nodes for given
 * enclaves, and the add_* functions append them. prebuild_python_env makes the same five nodes
 * once without enclaves, and append_prebuilt_python_env copies them and stamps each copy with its
 * enclave. get_python_command adds the mounts through which a script container reaches
 * E_env_create and E_env_activation_script.
 */
#include "vob/validation/python_env.hpp"

#include <algorithm>
#include <utility>

#include "vob/proto/codec.hpp"
#include "vob/resources/resource.hpp"

namespace vob::validation {

namespace cc = proto::compute_container;

namespace {
// The embedded scripts, looked up once: they do not change while the library is loaded.
std::string_view env_creation_script() {
    static const std::string_view script = resources::get("scripts/env/env_creation.py");
    return script;
}
std::string_view env_activation_script() {
    static const std::string_view script = resources::get("scripts/env/env_activation.sh");
    return script;
}

// These suffixes are shared by python_env_ids, get_env_report_id, python_env_activation_node and
// get_python_command, so a mount or lookup names the same node the builders create; changing one
// changes all of them.
constexpr std::string_view env_create_suffix = "_env_create";
constexpr std::string_view env_report_suffix = "_env_report";
constexpr std::string_view env_activation_script_suffix = "_env_activation_script";
}  // namespace

// Each id is node_id(E, suffix); for E = "__validation_python_env" the report id is
// "__validation_python_env_env_report", as the header states for get_validation_env_report_id.
PythonEnvIds python_env_ids(std::string_view env_id) {
    return {
        .creation_script = node_id(env_id, "_env_creation_script"),
        .requirements = node_id(env_id, "_env_requirements"),
        .create = node_id(env_id, env_create_suffix),
        .report = node_id(env_id, env_report_suffix),
        .activation_script = node_id(env_id, env_activation_script_suffix),
    };
}

namespace {

// E_env_create and E_env_report of the environment whose ids are `ids`; the two are named after
// `create` and `report`, which they take.
std::array<ConfigurationElement, 2> env_containers(const PythonEnvIds& ids, std::string create_id,
                                                   std::string report_id, Enclave python_enclave,
                                                   std::optional<std::uint64_t> minimum_memory,
                                                   std::optional<float> chunk_cache_ratio) {
    // The mount names become file names under /input, which is why the command can run
    // /input/env_creation.py; the sources are the node ids of the creation script and the
    // requirements.
    cc::StaticImage create{
        .command = {"python", "/input/env_creation.py"},
        .mount_points = {{"env_creation.py", ids.creation_script}, {"requirements.txt", ids.requirements}},
        .enable_logs_on_error = true,
        .enable_logs_on_success = true,
        .minimum_container_memory_size = minimum_memory,
        .extra_chunk_cache_size_to_available_memory_ratio = chunk_cache_ratio,
        // Creating the environment downloads packages, so this container goes through the proxy.
        .proxy_configuration = cc::ProxyConfiguration{.configuration = cc::ProxyDefault{}},
    };
    // Mounting E_env_create's output as custom_environment makes this container depend on it; it
    // only copies that output's report.json to its own output.
    cc::StaticImage report{
        .command = {"cp", "/input/custom_environment/report.json", "/output/report.json"},
        .mount_points = {{"custom_environment", create_id}},
        .enable_logs_on_error = true,
        .enable_logs_on_success = true,
        .minimum_container_memory_size = minimum_memory,
        .extra_chunk_cache_size_to_available_memory_ratio = chunk_cache_ratio,
    };
    // create_id and report_id are taken by value and moved into the nodes. Callers move ids.create
    // and ids.report into them, so this function must read only ids.creation_script and
    // ids.requirements.
    return {
        container_node_of_mounts(std::move(create_id), std::move(create), python_enclave),
        container_node_of_mounts(std::move(report_id), std::move(report), python_enclave),
    };
}

}  // namespace

std::array<ConfigurationElement, 2> python_env_containers(std::string_view env_id, Enclave python_enclave,
                                                          std::optional<std::uint64_t> minimum_memory,
                                                          std::optional<float> chunk_cache_ratio) {
    // check_shared_environment in package_validation builds these with an empty enclave and no
    // memory settings, then compares them to nodes it finds without regard to enclave.
    PythonEnvIds ids = python_env_ids(env_id);
    return env_containers(ids, std::move(ids.create), std::move(ids.report), python_enclave, minimum_memory,
                          chunk_cache_ratio);
}

std::array<ConfigurationElement, 4> python_env_creation_nodes(std::string_view env_id, std::string_view requirements,
                                                              Enclave static_enclave, Enclave python_enclave,
                                                              std::optional<std::uint64_t> minimum_memory,
                                                              std::optional<float> chunk_cache_ratio) {
    PythonEnvIds ids = python_env_ids(env_id);
    auto containers = env_containers(ids, std::move(ids.create), std::move(ids.report), python_enclave,
                                     minimum_memory, chunk_cache_ratio);
    // This order (script, requirements, create, report) is the index order that
    // prebuild_python_env and the enclaves table in append_prebuilt_python_env rely on.
    return {
        static_content_node(ids.creation_script, env_creation_script(), static_enclave),
        static_content_node(ids.requirements, requirements, static_enclave),
        std::move(containers[0]),
        std::move(containers[1]),
    };
}

ConfigurationElement python_env_activation_node(std::string_view env_id, Enclave static_enclave) {
    return static_content_node(node_id(env_id, env_activation_script_suffix), env_activation_script(), static_enclave);
}

// Enclaves are left default here; append_prebuilt_python_env sets them on each copy.
PrebuiltPythonEnv prebuild_python_env(std::string_view env_id, std::string_view requirements) {
    PrebuiltPythonEnv nodes;
    auto created = python_env_creation_nodes(env_id, requirements, {}, {}, std::nullopt, std::nullopt);
    std::ranges::move(created, nodes.begin());
    // The activation script takes index 4, which gets static_enclave in
    // append_prebuilt_python_env.
    nodes[4] = python_env_activation_node(env_id, {});
    return nodes;
}

void append_prebuilt_python_env(const PrebuiltPythonEnv& prebuilt, std::vector<ConfigurationElement>& elements,
                                Enclave static_enclave, Enclave python_enclave) {
    // The creation script and requirements, the two containers, the activation script.
    const Enclave enclaves[] = {static_enclave, static_enclave, python_enclave, python_enclave, static_enclave};
    for (std::size_t i = 0; i < prebuilt.size(); ++i) {
        // The element is copied, not moved, so the const prebuilt array stays intact for the next
        // compile.
        ConfigurationElement& element = elements.emplace_back(prebuilt[i]);
        // Both static and container nodes are read here as a ComputeNode with a branch. Only the
        // protocol version and attestation id change; for example, i = 2 (E_env_create) gets
        // python_enclave.
        auto* branch = proto::get_if<proto::data_room::ComputeNodeBranch>(
            &proto::get_if<proto::data_room::ComputeNode>(&element.element)->node);
        branch->protocol = proto::data_room::ComputeNodeProtocol{.version = enclaves[i].protocol};
        branch->attestation_specification_id = enclaves[i].specification_id;
    }
}

}  // namespace vob::validation

namespace vob::validation {

std::string get_env_report_id(std::string_view env_id) { return validation::node_id(env_id, validation::env_report_suffix); }

error::Result<std::string> add_python_env_creation(
    std::string_view env_id, std::vector<proto::data_room::ConfigurationElement>& elements,
    std::string_view requirements, std::string_view static_specification_id, std::uint32_t static_protocol,
    std::string_view python_specification_id, std::uint32_t python_protocol,
    std::optional<std::uint64_t> minimum_container_memory_size,
    std::optional<float> extra_chunk_cache_size_to_available_memory_ratio) {
    auto nodes = validation::python_env_creation_nodes(
        env_id, requirements, {static_specification_id, static_protocol}, {python_specification_id, python_protocol},
        minimum_container_memory_size, extra_chunk_cache_size_to_available_memory_ratio);
    // The id is copied before the nodes are moved into the list, because a moved-from id would no
    // longer be usable.
    std::string creation_script_id = nodes[0].id;
    elements.insert(elements.end(), std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
    return creation_script_id;
}

error::Result<void> add_python_env_activation(std::string_view env_id,
                                              std::vector<proto::data_room::ConfigurationElement>& elements,
                                              std::string_view static_specification_id, std::uint32_t static_protocol) {
    // Always succeeds; the Result type keeps the signature in line with add_python_env_creation.
    elements.push_back(validation::python_env_activation_node(env_id, {static_specification_id, static_protocol}));
    return {};
}

std::vector<std::string> get_python_command(std::string_view creation_env_id, std::string_view activation_env_id,
                                            std::string_view script_name,
                                            std::vector<proto::compute_container::MountPoint>& mounts) {
    // The mounts go after the caller's own. The creation and activation env ids may differ, so a
    // script can use an environment built under another id.
    mounts.push_back({"custom_environment", validation::node_id(creation_env_id, validation::env_create_suffix)});
    mounts.push_back(
        {"env_activation.sh", validation::node_id(activation_env_id, validation::env_activation_script_suffix)});
    // The mount name "env_activation.sh" appears as /input/env_activation.sh. The script path is
    // "/input/" plus script_name, so "run_validation.py" gives "/input/run_validation.py", which
    // must match a mount the caller made.
    return {"bash", "/input/env_activation.sh", "/input/" + std::string(script_name)};
}

}  // namespace vob::validation
