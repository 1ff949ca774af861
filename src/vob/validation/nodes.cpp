#include "vob/validation/nodes.hpp"

#include <algorithm>
#include <utility>

#include "vob/proto/messages/static_content.hpp"

namespace vob::validation {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;

namespace {

ConfigurationElement branch_node(std::string_view id, std::string_view node_name, std::string config,
                                 std::vector<std::string> dependencies, dr::ComputeNodeOutputFormat format,
                                 Enclave enclave) {
    return ConfigurationElement{
        .id = std::string(id),
        .element = dr::ComputeNode{
            .node_name = std::string(node_name),
            .node = dr::ComputeNodeBranch{
                .config = std::move(config),
                .dependencies = std::move(dependencies),
                .output_format = format,
                .protocol = dr::ComputeNodeProtocol{.version = enclave.protocol},
                .attestation_specification_id = std::string(enclave.specification_id),
            },
        },
    };
}

}  // namespace

ConfigurationElement static_content_node(std::string_view id, std::string_view node_name, std::string_view content,
                                         Enclave enclave) {
    using proto::static_content::StaticContent;
    std::string config = proto::static_content::encode_static_content_configuration(
        {.configuration = StaticContent{.content = std::string(content)}});
    return branch_node(id, node_name, std::move(config), {}, dr::ComputeNodeOutputFormat::Raw, enclave);
}

ConfigurationElement container_node(std::string_view id, std::string config, std::vector<std::string> dependencies,
                                    Enclave enclave) {
    return branch_node(id, id, std::move(config), std::move(dependencies), dr::ComputeNodeOutputFormat::Zip, enclave);
}

ConfigurationElement container_node(std::string_view id, cc::StaticImage image, std::vector<std::string> dependencies,
                                    Enclave enclave) {
    image.output_path = "/output";
    return container_node(id, cc::encode_container_worker_configuration({.configuration = std::move(image)}),
                          std::move(dependencies), enclave);
}

std::vector<std::string> mounted_nodes(const std::vector<cc::MountPoint>& mounts) {
    std::vector<std::string> nodes;
    nodes.reserve(mounts.size());
    for (const auto& mount : mounts) nodes.push_back(mount.dependency);
    return nodes;
}

bool contains_id(const Elements& elements, std::string_view id) {
    return std::ranges::any_of(elements, [&](const ConfigurationElement& element) { return element.id == id; });
}

bool same_node_on_any_enclave(const ConfigurationElement& found, const ConfigurationElement& expected) {
    const auto* node = std::get_if<dr::ComputeNode>(&found.element);
    const auto* branch = node ? std::get_if<dr::ComputeNodeBranch>(&node->node) : nullptr;
    if (!branch) return false;
    ConfigurationElement aligned = expected;
    if (auto* expected_node = std::get_if<dr::ComputeNode>(&aligned.element)) {
        if (auto* expected_branch = std::get_if<dr::ComputeNodeBranch>(&expected_node->node)) {
            expected_branch->protocol = branch->protocol;
            expected_branch->attestation_specification_id = branch->attestation_specification_id;
        }
    }
    return found == aligned;
}

}  // namespace vob::validation
