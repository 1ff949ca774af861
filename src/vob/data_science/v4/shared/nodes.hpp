// The node model of data-science versions 4 and 5: NodeV2, a dataset leaf or one of seven
// computation kinds, and the "addComputation" commit kind that adds one. Reading and writing are
// pure; the node compilers check ids and references.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "vob/data_science/shared/records/matching.hpp"
#include "vob/data_science/shared/records/participants.hpp"
#include "vob/data_science/shared/records/s3_sink.hpp"
#include "vob/data_science/shared/records/scripting.hpp"
#include "vob/data_science/shared/records/sql.hpp"
#include "vob/data_science/shared/records/synthetic.hpp"
#include "vob/data_science/node_model/nodes.hpp"
#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/v4/shared/records.hpp"
#include "vob/json/json.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::v4::shared {

using data_science::shared::EnclaveSpecification;
using data_science::shared::MatchingComputationNode;
using data_science::shared::S3SinkComputationNode;
using data_science::shared::ScriptingComputationNode;
using data_science::shared::SqlComputationNode;
using data_science::shared::SyntheticDataComputationNode;

// The seven computation kinds, in their JSON order.
struct ComputationNodeKindV2
    : std::variant<SqlComputationNode, SqliteComputationNode, ScriptingComputationNode, SyntheticDataComputationNode,
                   S3SinkComputationNode, MatchingComputationNode, PostComputationNode> {
    using variant::variant;
};

constexpr auto describe(json::For<ComputationNodeKindV2>) {
    return json::tagged<ComputationNodeKindV2>(
        "ComputationNodeKindV2", json::newtype<SqlComputationNode>("sql"),
        json::newtype<SqliteComputationNode>("sqlite"), json::newtype<ScriptingComputationNode>("scripting"),
        json::newtype<SyntheticDataComputationNode>("syntheticData"), json::newtype<S3SinkComputationNode>("s3Sink"),
        json::newtype<MatchingComputationNode>("match"), json::newtype<PostComputationNode>("post"));
}

struct ComputationNodeV2 {
    ComputationNodeKindV2 kind;
    friend bool operator==(const ComputationNodeV2&, const ComputationNodeV2&) = default;
};

constexpr auto describe(json::For<ComputationNodeV2>) {
    return json::record<ComputationNodeV2>("ComputationNodeV2", json::required("kind", &ComputationNodeV2::kind));
}

// {"leaf":{...}} or {"computation":{"kind":{...}}}.
struct NodeKindV2 : std::variant<LeafNodeV2, ComputationNodeV2> {
    using variant::variant;
};

constexpr auto describe(json::For<NodeKindV2>) {
    return json::tagged<NodeKindV2>("NodeKindV2", json::newtype<LeafNodeV2>("leaf"),
                                    json::newtype<ComputationNodeV2>("computation"));
}

struct NodeV2 {
    std::string id;
    std::string name;
    NodeKindV2 kind;
    friend bool operator==(const NodeV2&, const NodeV2&) = default;
};

constexpr auto describe(json::For<NodeV2>) {
    using T = NodeV2;
    return json::record<T>("NodeV2", json::required("id", &T::id), json::required("name", &T::name),
                           json::required("kind", &T::kind));
}

// A commit of versions 4 and 5: one node, the users who become its analysts, and the enclave
// specifications it brings.
struct AddComputationCommitV2 {
    NodeV2 node;
    std::vector<std::string> analysts;
    std::vector<EnclaveSpecification> enclave_specifications;
    friend bool operator==(const AddComputationCommitV2&, const AddComputationCommitV2&) = default;
};

constexpr auto describe(json::For<AddComputationCommitV2>) {
    using T = AddComputationCommitV2;
    return json::record<T>("AddComputationCommitV2", json::required("node", &T::node),
                           json::required("analysts", &T::analysts),
                           json::required("enclaveSpecifications", &T::enclave_specifications));
}

// {"addComputation":{...}}.
struct DataScienceCommitKindV2 : std::variant<AddComputationCommitV2> {
    using variant::variant;
};

constexpr auto describe(json::For<DataScienceCommitKindV2>) {
    return json::tagged<DataScienceCommitKindV2>("DataScienceCommitKindV2",
                                                 json::newtype<AddComputationCommitV2>("addComputation"));
}

// Conversion into the version 9 node model, which compiles the nodes of every version and which
// version 9 rooms hold. Payloads keep their values: the plain "python" language becomes
// {"python":{"customVirtualEnvironmentId":null}}; every other shared payload passes unchanged,
// and node models with payloads of their own add overloads of `to_v9_payload` beside them.
inline node_model::ScriptingComputationNodeV9 to_v9_payload(ScriptingComputationNode node) {
    node_model::ScriptingLanguageV9 language = node_model::RLanguage{};
    if (node.scripting_language == data_science::shared::ScriptingLanguage::Python) {
        language = node_model::PythonOptions{};
    }
    return {std::move(node.static_content_specification_id),
            std::move(node.scripting_specification_id),
            std::move(language),
            std::move(node.output),
            std::move(node.main_script),
            std::move(node.additional_scripts),
            std::move(node.dependencies),
            node.enable_logs_on_error,
            node.enable_logs_on_success,
            node.minimum_container_memory_size,
            node.extra_chunk_cache_size_to_available_memory_ratio};
}

template <class Payload>
Payload to_v9_payload(Payload payload) {
    return payload;
}

// A node of this or a later old node model ({id, name, kind: leaf or computation}) as a NodeV9.
template <class Node>
node_model::NodeV9 convert_node_to_v9(Node node) {
    if (auto* leaf = std::get_if<LeafNodeV2>(&node.kind)) {
        return {std::move(node.id), std::move(node.name), std::move(*leaf)};
    }
    auto kind = std::visit(
        [](auto& payload) { return node_model::ComputationNodeKindV9(to_v9_payload(std::move(payload))); },
        std::get<1>(node.kind).kind);
    return {std::move(node.id), std::move(node.name), node_model::ComputationNodeV9{std::move(kind)}};
}

template <class Node>
std::vector<node_model::NodeV9> convert_nodes_to_v9(std::vector<Node> nodes) {
    std::vector<node_model::NodeV9> converted;
    converted.reserve(nodes.size());
    for (auto& node : nodes) converted.push_back(convert_node_to_v9(std::move(node)));
    return converted;
}

// The added computation of an old commit kind ({"addComputation":{node, analysts,
// enclaveSpecifications}}) with its node as a NodeV9.
template <class Kind>
node_model::commit::AddComputationCommitV9 add_computation_to_v9(Kind kind) {
    auto& add = std::get<0>(kind);
    return {convert_node_to_v9(std::move(add.node)), std::move(add.analysts), std::move(add.enclave_specifications)};
}

inline node_model::commit::AddComputationCommitV9 as_add_computation_v9(DataScienceCommitKindV2 kind) {
    return add_computation_to_v9(std::move(kind));
}

}  // namespace vob::data_science::v4::shared

// Compiled once, in nodes.cpp.
VOB_JSON_EXTERN(vob::data_science::v4::shared::NodeV2);
VOB_JSON_EXTERN(vob::data_science::v4::shared::DataScienceCommitKindV2);
