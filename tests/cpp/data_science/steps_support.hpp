// Steps of room compilation that only the tests use, kept beside them rather than in the library.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/shared/steps.hpp"
#include "vob/proto/messages/container_worker.hpp"

namespace vob::data_science::shared {

// For each (dependency node id, enclave node id) pair, in order, the mount point named after the
// dependency node's `name` that mounts the enclave node. Fails with "Node not found" at the first
// dependency the map lacks.
template <class Node>
error::Result<std::vector<proto::compute_container::MountPoint>> resolve_dependency_mount_points(
    const std::vector<std::pair<std::string, std::string>>& dependencies, const std::map<std::string, Node>& nodes) {
    std::vector<proto::compute_container::MountPoint> mount_points;
    mount_points.reserve(dependencies.size());
    for (const auto& [node_id, enclave_node_id] : dependencies) {
        const auto node = nodes.find(node_id);
        if (node == nodes.end()) return error::fail("Node not found");
        mount_points.push_back({node->second.name, enclave_node_id});
    }
    return mount_points;
}

// Appends the name of each script to `names`, after what it holds.
inline void collect_additional_script_names(const std::vector<Script>& scripts, std::vector<std::string>& names) {
    names.reserve(names.size() + scripts.size());
    for (const auto& script : scripts) names.push_back(script.name);
}

}  // namespace vob::data_science::shared
