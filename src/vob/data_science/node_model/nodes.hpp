// The node model of data-science version 9, which every later version keeps: NodeV9 and
// the records of its leaf and computation kinds. Reading and writing are pure; that ids are
// unique and references resolve is checked by the node compiler (node_compiler.hpp).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vob/data_science/node_model/connectors.hpp"
#include "vob/data_science/shared/out_of_line.hpp"
#include "vob/data_science/shared/records/leaf_sqlite_post.hpp"
#include "vob/data_science/shared/records/matching.hpp"
#include "vob/data_science/shared/records/preview_sink_connectors.hpp"
#include "vob/data_science/shared/records/s3_sink.hpp"
#include "vob/data_science/shared/records/scripting.hpp"
#include "vob/data_science/shared/records/sql.hpp"
#include "vob/data_science/shared/records/synthetic.hpp"
#include "vob/json/json.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::node_model {

using shared::MatchingComputationNode;
using shared::S3SinkComputationNode;
using shared::Script;
using shared::SqlComputationNode;
using shared::SyntheticDataComputationNode;
using shared::TableMapping;
using shared::LeafNodeKindV2;
using shared::LeafNodeV2;
using shared::PostComputationNode;
using shared::SqliteComputationNode;
using shared::TableLeafNodeV2;
using shared::DatasetSinkComputationNode;
using shared::DatasetSinkInput;
using shared::PreviewComputationNode;

// Python options of a scripting node: the environment node whose virtual environment runs the
// script, or the worker's own Python when absent.
struct PythonOptions {
    std::optional<std::string> custom_virtual_environment_id{};  // written as null when absent
    friend bool operator==(const PythonOptions&, const PythonOptions&) = default;
};

constexpr auto describe(json::For<PythonOptions>) {
    return json::record<PythonOptions>(
        "PythonOptions", json::optional("customVirtualEnvironmentId", &PythonOptions::custom_virtual_environment_id));
}

struct RLanguage {
    friend bool operator==(const RLanguage&, const RLanguage&) = default;
};

// {"python":{...}} or "r".
struct ScriptingLanguageV9 : std::variant<PythonOptions, RLanguage> {
    using variant::variant;
};

constexpr auto describe(json::For<ScriptingLanguageV9>) {
    return json::tagged<ScriptingLanguageV9>("ScriptingLanguageV9", json::newtype<PythonOptions>("python"),
                                             json::unit<RLanguage>("r"));
}

// A Python or R script run in a container, with further files beside it.
struct ScriptingComputationNodeV9 {
    std::string static_content_specification_id;
    std::string scripting_specification_id;
    ScriptingLanguageV9 scripting_language;
    std::string output;  // carried and written back; results always go to "/output"
    Script main_script;
    std::vector<Script> additional_scripts;
    std::vector<std::string> dependencies;
    bool enable_logs_on_error = false;
    bool enable_logs_on_success = false;
    // Both passed unchanged to the container worker; the keys are left out when absent.
    std::optional<std::uint64_t> minimum_container_memory_size{};
    std::optional<float> extra_chunk_cache_size_to_available_memory_ratio{};
    friend bool operator==(const ScriptingComputationNodeV9&, const ScriptingComputationNodeV9&) = default;
};

constexpr auto describe(json::For<ScriptingComputationNodeV9>) {
    using T = ScriptingComputationNodeV9;
    return json::record<T>(
        "ScriptingComputationNodeV9",
        json::required("staticContentSpecificationId", &T::static_content_specification_id),
        json::required("scriptingSpecificationId", &T::scripting_specification_id),
        json::required("scriptingLanguage", &T::scripting_language), json::required("output", &T::output),
        json::required("mainScript", &T::main_script), json::required("additionalScripts", &T::additional_scripts),
        json::required("dependencies", &T::dependencies),
        json::required("enableLogsOnError", &T::enable_logs_on_error),
        json::required("enableLogsOnSuccess", &T::enable_logs_on_success),
        json::optional_omitted("minimumContainerMemorySize", &T::minimum_container_memory_size),
        json::optional_omitted("extraChunkCacheSizeToAvailableMemoryRatio",
                               &T::extra_chunk_cache_size_to_available_memory_ratio));
}

// A Python virtual environment built inside the enclave from a pip requirements text.
struct PythonEnvironmentComputationNode {
    std::string static_content_specification_id;
    std::string scripting_specification_id;
    std::string requirements_txt_content;
    std::optional<std::uint64_t> minimum_container_memory_size{};
    std::optional<float> extra_chunk_cache_size_to_available_memory_ratio{};
    friend bool operator==(const PythonEnvironmentComputationNode&, const PythonEnvironmentComputationNode&) = default;
};

constexpr auto describe(json::For<PythonEnvironmentComputationNode>) {
    using T = PythonEnvironmentComputationNode;
    return json::record<T>(
        "PythonEnvironmentComputationNode",
        json::required("staticContentSpecificationId", &T::static_content_specification_id),
        json::required("scriptingSpecificationId", &T::scripting_specification_id),
        json::required("requirementsTxtContent", &T::requirements_txt_content),
        json::optional_omitted("minimumContainerMemorySize", &T::minimum_container_memory_size),
        json::optional_omitted("extraChunkCacheSizeToAvailableMemoryRatio",
                               &T::extra_chunk_cache_size_to_available_memory_ratio));
}

struct EnvironmentComputationNodeKind : std::variant<PythonEnvironmentComputationNode> {
    using variant::variant;
};

constexpr auto describe(json::For<EnvironmentComputationNodeKind>) {
    return json::tagged<EnvironmentComputationNodeKind>("EnvironmentComputationNodeKind",
                                                        json::newtype<PythonEnvironmentComputationNode>("python"));
}

struct EnvironmentComputationNode {
    EnvironmentComputationNodeKind kind;
    friend bool operator==(const EnvironmentComputationNode&, const EnvironmentComputationNode&) = default;
};

constexpr auto describe(json::For<EnvironmentComputationNode>) {
    return json::record<EnvironmentComputationNode>("EnvironmentComputationNode",
                                                    json::required("kind", &EnvironmentComputationNode::kind));
}

// The twelve computation kinds, in their JSON order.
struct ComputationNodeKindV9
    : std::variant<SqlComputationNode, SqliteComputationNode, ScriptingComputationNodeV9, SyntheticDataComputationNode,
                   S3SinkComputationNode, MatchingComputationNode, PostComputationNode, PreviewComputationNode,
                   ImportConnectorNodeV9, ExportConnectorNodeV9, DatasetSinkComputationNode,
                   EnvironmentComputationNode> {
    using variant::variant;
    VOB_OUT_OF_LINE_VARIANT(ComputationNodeKindV9);
};

constexpr auto describe(json::For<ComputationNodeKindV9>) {
    return json::tagged<ComputationNodeKindV9>(
        "ComputationNodeKindV9", json::newtype<SqlComputationNode>("sql"),
        json::newtype<SqliteComputationNode>("sqlite"), json::newtype<ScriptingComputationNodeV9>("scripting"),
        json::newtype<SyntheticDataComputationNode>("syntheticData"), json::newtype<S3SinkComputationNode>("s3Sink"),
        json::newtype<MatchingComputationNode>("match"), json::newtype<PostComputationNode>("post"),
        json::newtype<PreviewComputationNode>("preview"), json::newtype<ImportConnectorNodeV9>("importConnector"),
        json::newtype<ExportConnectorNodeV9>("exportConnector"),
        json::newtype<DatasetSinkComputationNode>("datasetSink"),
        json::newtype<EnvironmentComputationNode>("environment"));
}

struct ComputationNodeV9 {
    ComputationNodeKindV9 kind;
    friend bool operator==(const ComputationNodeV9&, const ComputationNodeV9&) = default;
};

constexpr auto describe(json::For<ComputationNodeV9>) {
    return json::record<ComputationNodeV9>("ComputationNodeV9", json::required("kind", &ComputationNodeV9::kind));
}

// {"leaf":{...}} or {"computation":{"kind":{...}}}.
struct NodeKindV9 : std::variant<LeafNodeV2, ComputationNodeV9> {
    using variant::variant;
    VOB_OUT_OF_LINE_VARIANT(NodeKindV9);
};

constexpr auto describe(json::For<NodeKindV9>) {
    return json::tagged<NodeKindV9>("NodeKindV9", json::newtype<LeafNodeV2>("leaf"),
                                    json::newtype<ComputationNodeV9>("computation"));
}

// One node of a data-science room: a dataset leaf or a computation. Other nodes, permissions and
// commits refer to it by `id`; the compute nodes generated for it take ids and names built from
// `id` and `name`.
struct NodeV9 {
    std::string id;
    std::string name;
    NodeKindV9 kind;
    friend bool operator==(const NodeV9&, const NodeV9&) = default;
};

constexpr auto describe(json::For<NodeV9>) {
    using T = NodeV9;
    return json::record<T>("NodeV9", json::required("id", &T::id), json::required("name", &T::name),
                           json::required("kind", &T::kind));
}

// Every node of a room by id (in a commit compile also the nodes of earlier commits).
using NodeMap = std::map<std::string, NodeV9>;

// The computation record of `node`, or null when it is a leaf or another computation kind.
template <class Kind>
const Kind* computation_of(const NodeV9& node) {
    const auto* computation = std::get_if<ComputationNodeV9>(&node.kind);
    return computation ? std::get_if<Kind>(&computation->kind) : nullptr;
}

}  // namespace vob::data_science::node_model

// Read and written by every version of the node model; compiled once, in nodes.cpp.
VOB_JSON_EXTERN(vob::data_science::node_model::NodeV9);
