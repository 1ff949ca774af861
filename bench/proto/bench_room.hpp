// The DataRoom the protobuf benchmarks encode and decode: `nodes` static-content nodes (each a
// framed StaticContentConfiguration of the given size), a container node per ten of them with
// mount points, and user permissions.
#pragma once

#include <cstddef>
#include <string>

#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/proto/messages/static_content.hpp"

namespace vob::bench {

using namespace vob::proto;
using namespace vob::proto::data_room;

// Each static node adds one element. Every tenth node (i % 10 == 9) also adds a container, and a
// single permission element comes last. For example, nodes = 25 gives 25 + 2 (at i = 9 and 19) + 1
// = 28 elements.
inline DataRoom make_room(int nodes, std::size_t content_size) {
    DataRoomConfiguration configuration;
    UserPermission user{.email = "user@example.com", .authentication_method_id = "authentication_method"};
    std::string content(content_size, '\0');
    // The content cycles through eleven bytes, "abcdefghij" and a line feed.
    for (std::size_t i = 0; i < content_size; ++i) content[i] = static_cast<char>("abcdefghij\n"[i % 11]);
    for (int i = 0; i < nodes; ++i) {
        const std::string name = "node_" + std::to_string(i) + "_script.py";
        // Only the first byte changes per node ('A' + i % 26), so that the contents of
        // neighbouring nodes differ while the buffer is reused.
        content[0] = static_cast<char>('A' + i % 26);
        configuration.elements.push_back(ConfigurationElement{
            .id = name,
            .element = ComputeNode{.node_name = name,
                                   .node = ComputeNodeBranch{
                                       .config = static_content::encode_static_content_configuration(
                                           {.configuration = static_content::StaticContent{.content = content}}),
                                       .protocol = ComputeNodeProtocol{.version = 1},
                                       .attestation_specification_id = "driver"}}});
        // Every static node gets an execute permission; containers get none.
        user.permissions.push_back(Permission{.permission = ExecuteComputePermission{.compute_node_id = name}});
        if (i % 10 == 9) {
            compute_container::StaticImage image{.command = {"python3", "/input/run.py"}, .output_path = "/output"};
            ComputeNodeBranch branch{.output_format = ComputeNodeOutputFormat::Zip,
                                     .protocol = ComputeNodeProtocol{.version = 1},
                                     .attestation_specification_id = "python"};
            // j runs over the ten static nodes just added (i-9 to i). Each becomes a mount point
            // of the image and a dependency of the branch, so the dependency names match element
            // ids.
            for (int j = i - 9; j <= i; ++j) {
                const std::string dependency = "node_" + std::to_string(j) + "_script.py";
                image.mount_points.push_back({.path = "script_" + std::to_string(j), .dependency = dependency});
                branch.dependencies.push_back(dependency);
            }
            branch.config = compute_container::encode_container_worker_configuration({.configuration = image});
            const std::string container = "container_" + std::to_string(i);
            configuration.elements.push_back(
                ConfigurationElement{.id = container, .element = ComputeNode{.node_name = container, .node = std::move(branch)}});
        }
    }
    // The permission element is pushed after all nodes, once every execute permission has been
    // collected in `user`.
    configuration.elements.push_back(ConfigurationElement{.id = "permission_user", .element = std::move(user)});
    return DataRoom{.id = "bench",
                    .name = "Benchmark room",
                    .description = "Benchmark room",
                    .governance_protocol = GovernanceProtocol{.policy = AffectedDataOwnersApprovePolicy{}},
                    .initial_configuration = std::move(configuration)};
}

}  // namespace vob::bench
