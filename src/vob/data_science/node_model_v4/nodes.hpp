// The node model of data-science versions 4 and 5: NodeV2 (named, as its JSON records, for the
// node records' generation 2), a dataset leaf or one of seven computation kinds, and the
// "addComputation" commit kind that adds one; the node and commit records of the version 6 node
// model share their templates. Reading and writing are pure; the node compilers check ids and
// references.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vob/data_science/shared/out_of_line.hpp"
#include "vob/data_science/shared/records/matching.hpp"
#include "vob/data_science/shared/records/participants.hpp"
#include "vob/data_science/shared/records/s3_sink.hpp"
#include "vob/data_science/shared/records/scripting.hpp"
#include "vob/data_science/shared/records/sql.hpp"
#include "vob/data_science/shared/records/synthetic.hpp"
#include "vob/data_science/node_model/nodes.hpp"
#include "vob/data_science/node_model/commit_records.hpp"
#include "vob/data_science/shared/records/leaf_sqlite_post.hpp"
#include "vob/json/json.hpp"
#include "vob/version_frame/frame.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::node_model_v4 {

using data_science::shared::EnclaveSpecification;
using data_science::shared::LeafNodeV2;
using data_science::shared::MatchingComputationNode;
using data_science::shared::PostComputationNode;
using data_science::shared::S3SinkComputationNode;
using data_science::shared::ScriptingComputationNode;
using data_science::shared::SqlComputationNode;
using data_science::shared::SqliteComputationNode;
using data_science::shared::SyntheticDataComputationNode;

// The seven computation kinds, in their JSON order.
struct ComputationNodeKindV2
    : std::variant<SqlComputationNode, SqliteComputationNode, ScriptingComputationNode, SyntheticDataComputationNode,
                   S3SinkComputationNode, MatchingComputationNode, PostComputationNode> {
    using variant::variant;
    VOB_OUT_OF_LINE_VARIANT(ComputationNodeKindV2);
};

constexpr auto describe(json::For<ComputationNodeKindV2>) {
    return json::tagged<ComputationNodeKindV2>(
        "ComputationNodeKindV2", json::newtype<SqlComputationNode>("sql"),
        json::newtype<SqliteComputationNode>("sqlite"), json::newtype<ScriptingComputationNode>("scripting"),
        json::newtype<SyntheticDataComputationNode>("syntheticData"), json::newtype<S3SinkComputationNode>("s3Sink"),
        json::newtype<MatchingComputationNode>("match"), json::newtype<PostComputationNode>("post"));
}

// The record names of node model M in the readers' messages ("NodeV2", "ComputationNodeV6", ...).
template <unsigned M>
struct NodeRecordNames {
    static constexpr std::string_view computation = version_frame::numbered<"ComputationNodeV", M>;
    static constexpr std::string_view kind = version_frame::numbered<"NodeKindV", M>;
    static constexpr std::string_view node = version_frame::numbered<"NodeV", M>;
    static constexpr std::string_view add = version_frame::numbered<"AddComputationCommitV", M>;
    static constexpr std::string_view commit_kind = version_frame::numbered<"DataScienceCommitKindV", M>;
};

// The nodes of node model M (2: versions 4 and 5, 6: versions 6 to 8), which differ only in their
// computation kinds `Kind` and their record names.
template <unsigned M, class Kind>
struct ComputationNodeOf {
    Kind kind;
    friend bool operator==(const ComputationNodeOf&, const ComputationNodeOf&) = default;
};

template <unsigned M, class Kind>
constexpr auto describe(json::For<ComputationNodeOf<M, Kind>>) {
    using T = ComputationNodeOf<M, Kind>;
    return json::record<T>(NodeRecordNames<M>::computation, json::required("kind", &T::kind));
}

// {"leaf":{...}} or {"computation":{"kind":{...}}}.
template <unsigned M, class Kind>
struct NodeKindOf : std::variant<LeafNodeV2, ComputationNodeOf<M, Kind>> {
    using std::variant<LeafNodeV2, ComputationNodeOf<M, Kind>>::variant;
    VOB_OUT_OF_LINE_VARIANT(NodeKindOf);
};

// Compiled for each node model in its unions.cpp.
VOB_OUT_OF_LINE_VARIANT_DEFINE_TEMPLATE(NodeKindOf, (unsigned M, class Kind), (M, Kind))

template <unsigned M, class Kind>
constexpr auto describe(json::For<NodeKindOf<M, Kind>>) {
    return json::tagged<NodeKindOf<M, Kind>>(NodeRecordNames<M>::kind, json::newtype<LeafNodeV2>("leaf"),
                                             json::newtype<ComputationNodeOf<M, Kind>>("computation"));
}

template <unsigned M, class Kind>
struct NodeOf {
    std::string id;
    std::string name;
    NodeKindOf<M, Kind> kind;
    friend bool operator==(const NodeOf&, const NodeOf&) = default;
};

template <unsigned M, class Kind>
constexpr auto describe(json::For<NodeOf<M, Kind>>) {
    using T = NodeOf<M, Kind>;
    return json::record<T>(NodeRecordNames<M>::node, json::required("id", &T::id), json::required("name", &T::name),
                           json::required("kind", &T::kind));
}

// A commit of the node model: one node, the users who become its analysts, and the enclave
// specifications it brings.
template <unsigned M, class Node>
struct AddComputationCommitOf {
    Node node;
    std::vector<std::string> analysts;
    std::vector<EnclaveSpecification> enclave_specifications;
    friend bool operator==(const AddComputationCommitOf&, const AddComputationCommitOf&) = default;
};

template <unsigned M, class Node>
constexpr auto describe(json::For<AddComputationCommitOf<M, Node>>) {
    using T = AddComputationCommitOf<M, Node>;
    return json::record<T>(NodeRecordNames<M>::add, json::required("node", &T::node),
                           json::required("analysts", &T::analysts),
                           json::required("enclaveSpecifications", &T::enclave_specifications));
}

// {"addComputation":{...}}.
template <unsigned M, class Node>
struct CommitKindOf : std::variant<AddComputationCommitOf<M, Node>> {
    using std::variant<AddComputationCommitOf<M, Node>>::variant;
    VOB_OUT_OF_LINE_VARIANT(CommitKindOf);
};

// Compiled for each node model in its unions.cpp.
VOB_OUT_OF_LINE_VARIANT_DEFINE_TEMPLATE(CommitKindOf, (unsigned M, class Node), (M, Node))

template <unsigned M, class Node>
constexpr auto describe(json::For<CommitKindOf<M, Node>>) {
    return json::tagged<CommitKindOf<M, Node>>(NodeRecordNames<M>::commit_kind,
                                               json::newtype<AddComputationCommitOf<M, Node>>("addComputation"));
}

using ComputationNodeV2 = ComputationNodeOf<2, ComputationNodeKindV2>;
using NodeKindV2 = NodeKindOf<2, ComputationNodeKindV2>;
using NodeV2 = NodeOf<2, ComputationNodeKindV2>;
using AddComputationCommitV2 = AddComputationCommitOf<2, NodeV2>;
using DataScienceCommitKindV2 = CommitKindOf<2, NodeV2>;

extern template struct NodeKindOf<2, ComputationNodeKindV2>;
extern template struct CommitKindOf<2, NodeV2>;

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

// A node of an old node model as a NodeV9.
template <unsigned M, class Kind>
node_model::NodeV9 convert_node_to_v9(NodeOf<M, Kind> node) {
    if (auto* leaf = std::get_if<LeafNodeV2>(&node.kind)) {
        return {std::move(node.id), std::move(node.name), std::move(*leaf)};
    }
    auto kind = std::visit(
        [](auto& payload) { return node_model::ComputationNodeKindV9(to_v9_payload(std::move(payload))); },
        std::get<ComputationNodeOf<M, Kind>>(node.kind).kind);
    return {std::move(node.id), std::move(node.name), node_model::ComputationNodeV9{std::move(kind)}};
}

template <class Node>
std::vector<node_model::NodeV9> convert_nodes_to_v9(std::vector<Node> nodes) {
    std::vector<node_model::NodeV9> converted;
    converted.reserve(nodes.size());
    for (auto& node : nodes) converted.push_back(convert_node_to_v9(std::move(node)));
    return converted;
}

// The added computation of a commit of an old node model, with its node as a NodeV9.
template <unsigned M, class Node>
node_model::commit::AddComputationCommitV9 as_add_computation_v9(CommitKindOf<M, Node> kind) {
    auto& add = std::get<0>(kind);
    return {convert_node_to_v9(std::move(add.node)), std::move(add.analysts), std::move(add.enclave_specifications)};
}

}  // namespace vob::data_science::node_model_v4

// Compiled once, in nodes.cpp.
VOB_JSON_EXTERN(vob::data_science::node_model_v4::NodeV2);
VOB_JSON_EXTERN(vob::data_science::node_model_v4::DataScienceCommitKindV2);
