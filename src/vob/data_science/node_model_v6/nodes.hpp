// The node model of data-science versions 6 to 8: NodeV6, the seven computation kinds of versions
// 4 and 5 and four more (preview, import and export connectors, dataset sink), with the
// "addComputation" commit kind that adds one, and the conversions from the version 4 node model
// and into the version 9 one. Reading and writing are pure; the node compilers check ids and
// references.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vob/data_science/node_model/connectors.hpp"
#include "vob/data_science/node_model_v4/nodes.hpp"
#include "vob/data_science/shared/records/preview_sink_connectors.hpp"
#include "vob/json/json.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::node_model_v6 {

using data_science::shared::AwsConfig;
using data_science::shared::DatasetSinkComputationNode;
using data_science::shared::EnclaveSpecification;
using data_science::shared::ExportNodeDependency;
using data_science::shared::LeafNodeV2;
using data_science::shared::MatchingComputationNode;
using data_science::shared::PostComputationNode;
using data_science::shared::PreviewComputationNode;
using data_science::shared::S3SinkComputationNode;
using data_science::shared::ScriptingComputationNode;
using data_science::shared::SqlComputationNode;
using data_science::shared::SqliteComputationNode;
using data_science::shared::SyntheticDataComputationNode;

// The import and export connectors of this node model reach AWS S3 only: {"aws":{...}}.
struct ImportConnectorKind : std::variant<AwsConfig> {
    using variant::variant;
};

constexpr auto describe(json::For<ImportConnectorKind>) {
    return json::tagged<ImportConnectorKind>("ImportConnectorKind", json::newtype<AwsConfig>("aws"));
}

struct ExportConnectorKind : std::variant<AwsConfig> {
    using variant::variant;
};

constexpr auto describe(json::For<ExportConnectorKind>) {
    return json::tagged<ExportConnectorKind>("ExportConnectorKind", json::newtype<AwsConfig>("aws"));
}

// Fetches one object of a bucket into the room with the credentials another node provides.
struct ImportConnectorNode {
    ImportConnectorKind kind;
    std::string credentials_dependency;  // a node id
    std::string specification_id;
    friend bool operator==(const ImportConnectorNode&, const ImportConnectorNode&) = default;
};

constexpr auto describe(json::For<ImportConnectorNode>) {
    using T = ImportConnectorNode;
    return json::record<T>("ImportConnectorNode", json::required("kind", &T::kind),
                           json::required("credentialsDependency", &T::credentials_dependency),
                           json::required("specificationId", &T::specification_id));
}

// Uploads a node's output to a bucket with the credentials another node provides.
struct ExportConnectorNode {
    ExportConnectorKind kind;
    std::string credentials_dependency;  // a node id
    std::string specification_id;
    ExportNodeDependency dependency;
    friend bool operator==(const ExportConnectorNode&, const ExportConnectorNode&) = default;
};

constexpr auto describe(json::For<ExportConnectorNode>) {
    using T = ExportConnectorNode;
    return json::record<T>("ExportConnectorNode", json::required("kind", &T::kind),
                           json::required("credentialsDependency", &T::credentials_dependency),
                           json::required("specificationId", &T::specification_id),
                           json::required("dependency", &T::dependency));
}

// The eleven computation kinds, in their JSON order.
struct ComputationNodeKindV6
    : std::variant<SqlComputationNode, SqliteComputationNode, ScriptingComputationNode, SyntheticDataComputationNode,
                   S3SinkComputationNode, MatchingComputationNode, PostComputationNode, PreviewComputationNode,
                   ImportConnectorNode, ExportConnectorNode, DatasetSinkComputationNode> {
    using variant::variant;
    VOB_OUT_OF_LINE_VARIANT(ComputationNodeKindV6);
};

constexpr auto describe(json::For<ComputationNodeKindV6>) {
    return json::tagged<ComputationNodeKindV6>(
        "ComputationNodeKindV6", json::newtype<SqlComputationNode>("sql"),
        json::newtype<SqliteComputationNode>("sqlite"), json::newtype<ScriptingComputationNode>("scripting"),
        json::newtype<SyntheticDataComputationNode>("syntheticData"), json::newtype<S3SinkComputationNode>("s3Sink"),
        json::newtype<MatchingComputationNode>("match"), json::newtype<PostComputationNode>("post"),
        json::newtype<PreviewComputationNode>("preview"), json::newtype<ImportConnectorNode>("importConnector"),
        json::newtype<ExportConnectorNode>("exportConnector"),
        json::newtype<DatasetSinkComputationNode>("datasetSink"));
}

using ComputationNodeV6 = node_model_v4::ComputationNodeOf<6, ComputationNodeKindV6>;
using NodeKindV6 = node_model_v4::NodeKindOf<6, ComputationNodeKindV6>;
using NodeV6 = node_model_v4::NodeOf<6, ComputationNodeKindV6>;
using AddComputationCommitV6 = node_model_v4::AddComputationCommitOf<6, NodeV6>;
using DataScienceCommitKindV6 = node_model_v4::CommitKindOf<6, NodeV6>;

// The node model of versions 6 to 8 (node_model_v4/rooms.hpp).
struct Model {
    using Node = NodeV6;
    using CommitKind = DataScienceCommitKindV6;
    static constexpr unsigned first_version = 6;
};

}  // namespace vob::data_science::node_model_v6

// Compiled once, in unions.cpp.
extern template struct vob::data_science::node_model_v4::NodeKindOf<6, vob::data_science::node_model_v6::ComputationNodeKindV6>;
extern template struct vob::data_science::node_model_v4::CommitKindOf<6, vob::data_science::node_model_v6::NodeV6>;

namespace vob::data_science::node_model_v6 {

// A version 4 node in this node model: the same id, name and payload.
NodeV6 convert_node_v2_to_v6(node_model_v4::NodeV2 node);

// The commit kind of versions 4 and 5 in this node model, its node converted.
DataScienceCommitKindV6 convert_commit_kind_v2_to_v6(node_model_v4::DataScienceCommitKindV2 kind);

// The connectors in the version 9 node model: the same AWS location; an export's credentials
// node becomes {"user":"<node id>"}.
node_model::ImportConnectorNodeV9 to_v9_payload(ImportConnectorNode node);
node_model::ExportConnectorNodeV9 to_v9_payload(ExportConnectorNode node);

using node_model_v4::convert_node_to_v9;
using node_model_v4::convert_nodes_to_v9;

}  // namespace vob::data_science::node_model_v6

// Compiled once, in nodes.cpp.
VOB_JSON_EXTERN(vob::data_science::node_model_v6::NodeV6);
VOB_JSON_EXTERN(vob::data_science::node_model_v6::DataScienceCommitKindV6);
