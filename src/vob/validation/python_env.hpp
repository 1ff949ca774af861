// Python virtual environment nodes: a computation that needs packages the enclave's Python image
// lacks gets an environment E built inside the enclave from a requirements text, packed into an
// archive, and unpacked and activated in the container that runs its script.
//
//   E_env_creation_script    static: the environment-creation script (env_creation.py)
//   E_env_requirements       static: the requirements text, byte for byte (requirements.txt)
//   E_env_create             container: builds and packs the environment
//   E_env_report             container: publishes the build report (report.json)
//   E_env_activation_script  static: the activation script (env_activation.sh)
//
// The builders only append to the element list; they append unconditionally, so callers that
// share an environment look for its nodes first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/validation/nodes.hpp"

namespace vob::validation {

// "{E}_env_report": the node that publishes the build report of environment E.
std::string get_env_report_id(std::string_view env_id);

// Appends E_env_creation_script, E_env_requirements, E_env_create and E_env_report, in this
// order, and returns "{E}_env_creation_script". The two containers carry the optional memory
// settings when given; E_env_create may reach the network through the platform's proxy (pip).
error::Result<std::string> add_python_env_creation(
    std::string_view env_id, std::vector<proto::data_room::ConfigurationElement>& elements,
    std::string_view requirements, std::string_view static_specification_id, std::uint32_t static_protocol,
    std::string_view python_specification_id, std::uint32_t python_protocol,
    std::optional<std::uint64_t> minimum_container_memory_size,
    std::optional<float> extra_chunk_cache_size_to_available_memory_ratio);

// Appends E_env_activation_script.
error::Result<void> add_python_env_activation(std::string_view env_id,
                                              std::vector<proto::data_room::ConfigurationElement>& elements,
                                              std::string_view static_specification_id, std::uint32_t static_protocol);

// Appends the mounts "custom_environment" <- "{creation}_env_create" and "env_activation.sh" <-
// "{activation}_env_activation_script" and returns the command that runs /input/{script} in
// the environment: "bash", "/input/env_activation.sh", "/input/{script}".
std::vector<std::string> get_python_command(std::string_view creation_env_id, std::string_view activation_env_id,
                                            std::string_view script_name,
                                            std::vector<proto::compute_container::MountPoint>& mounts);

}  // namespace vob::validation

namespace vob::validation {

// The identifiers of the five nodes of environment E.
struct PythonEnvIds {
    std::string creation_script;
    std::string requirements;
    std::string create;
    std::string report;
    std::string activation_script;
};
PythonEnvIds python_env_ids(std::string_view env_id);

// E_env_create and E_env_report, the two containers among them.
std::array<ConfigurationElement, 2> python_env_containers(std::string_view env_id, Enclave python_enclave,
                                                          std::optional<std::uint64_t> minimum_memory,
                                                          std::optional<float> chunk_cache_ratio);

// The four nodes add_python_env_creation appends, in its order.
std::array<ConfigurationElement, 4> python_env_creation_nodes(std::string_view env_id, std::string_view requirements,
                                                              Enclave static_enclave, Enclave python_enclave,
                                                              std::optional<std::uint64_t> minimum_memory,
                                                              std::optional<float> chunk_cache_ratio);

// The node add_python_env_activation appends.
ConfigurationElement python_env_activation_node(std::string_view env_id, Enclave static_enclave);

// The five nodes of environment E, in the order add_python_env_creation and
// add_python_env_activation append them, built for no enclave and without memory settings: for
// an environment whose id and requirements never change, built once and kept by the caller.
using PrebuiltPythonEnv = std::array<ConfigurationElement, 5>;
PrebuiltPythonEnv prebuild_python_env(std::string_view env_id, std::string_view requirements);

// Appends what add_python_env_creation and add_python_env_activation append for that environment
// (without memory settings): `prebuilt`'s nodes, copied onto the enclaves.
void append_prebuilt_python_env(const PrebuiltPythonEnv& prebuilt, std::vector<ConfigurationElement>& elements,
                                Enclave static_enclave, Enclave python_enclave);

}  // namespace vob::validation
