// The two node shapes that the validation and Python environment builders append to a
// compiler's list of configuration elements, and the lookups those builders make in that list.
//
//   static-content node: serves one file; no dependencies, output Raw, run under the
//                        static-content enclave specification.
//   container node:      runs a command in the Python image with the outputs of its
//                        dependencies mounted under /input; output Zip (the files left in
//                        /output), run under the Python enclave specification.
//
// Both are a ConfigurationElement holding a ComputeNode branch without rate limiting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::validation {

using proto::data_room::ConfigurationElement;
using Elements = std::vector<ConfigurationElement>;

// An enclave specification as a node refers to it: its identifier and worker protocol.
struct Enclave {
    std::string_view specification_id;
    std::uint32_t protocol = 0;
};

// A static-content node named `node_name` (usually the id itself) serving `content`.
ConfigurationElement static_content_node(std::string_view id, std::string_view node_name, std::string_view content,
                                         Enclave enclave);
inline ConfigurationElement static_content_node(std::string_view id, std::string_view content, Enclave enclave) {
    return static_content_node(id, id, content, enclave);
}

// A container node named after its id; `config` is a length-delimited
// ContainerWorkerConfiguration.
ConfigurationElement container_node(std::string_view id, std::string config, std::vector<std::string> dependencies,
                                    Enclave enclave);

// A container node running `image` (its output path is set to "/output").
ConfigurationElement container_node(std::string_view id, proto::compute_container::StaticImage image,
                                    std::vector<std::string> dependencies, Enclave enclave);

// The dependencies of a container: the node behind every mount point, in mount order.
std::vector<std::string> mounted_nodes(const std::vector<proto::compute_container::MountPoint>& mounts);

// Whether an element of the list has exactly this id.
bool contains_id(const Elements& elements, std::string_view id);

// Whether `found` is `expected` apart from the enclave specification and protocol it runs
// under (nodes shared by several datasets take those of the dataset that added them).
bool same_node_on_any_enclave(const ConfigurationElement& found, const ConfigurationElement& expected);

}  // namespace vob::validation
