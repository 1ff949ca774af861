/*
 * Converts version 4 nodes and commit kinds into the version 6 node model, maps its AWS connectors
 * onto version 9 payloads, and compiles the JSON of its node and commit kind once.
 */
#include "vob/data_science/node_model_v6/nodes.hpp"

namespace vob::data_science::node_model_v6 {

NodeV6 convert_node_v2_to_v6(node_model_v4::NodeV2 node) {
    // Leaves keep their payload; any other kind must hold a ComputationNodeV2, or std::get below
    // throws std::bad_variant_access.
    if (auto* leaf = std::get_if<LeafNodeV2>(&node.kind)) {
        return {std::move(node.id), std::move(node.name), std::move(*leaf)};
    }
    // Each version 4 computation payload moves into the same type's alternative among the eleven
    // version 6 kinds.
    auto kind = std::visit([](auto& payload) { return ComputationNodeKindV6(std::move(payload)); },
                           std::get<node_model_v4::ComputationNodeV2>(node.kind).kind);
    return {std::move(node.id), std::move(node.name), ComputationNodeV6{std::move(kind)}};
}

DataScienceCommitKindV6 convert_commit_kind_v2_to_v6(node_model_v4::DataScienceCommitKindV2 kind) {
    // Throws std::bad_variant_access unless the kind holds an add-computation commit.
    auto& add = std::get<node_model_v4::AddComputationCommitV2>(kind);
    return AddComputationCommitV6{convert_node_v2_to_v6(std::move(add.node)), std::move(add.analysts),
                                  std::move(add.enclave_specifications)};
}

node_model::ImportConnectorNodeV9 to_v9_payload(ImportConnectorNode node) {
    return {node_model::ImportConnectorKind(std::get<AwsConfig>(std::move(node.kind))),
            std::move(node.credentials_dependency), std::move(node.specification_id)};
}

node_model::ExportConnectorNodeV9 to_v9_payload(ExportConnectorNode node) {
    // AwsConfig is the only alternative, so this std::get cannot throw.
    return {node_model::ExportConnectorKind(std::get<AwsConfig>(std::move(node.kind))),
            node_model::CredentialsDependencyV9(std::move(node.credentials_dependency)),
            std::move(node.specification_id), std::move(node.dependency)};
}

}  // namespace vob::data_science::node_model_v6

VOB_JSON_INSTANTIATE(vob::data_science::node_model_v6::NodeV6);
VOB_JSON_INSTANTIATE(vob::data_science::node_model_v6::DataScienceCommitKindV6);
