// How a reference from one node of the version 9 node model to another becomes the ids of the
// enclave compute nodes that carry the referenced node's data. A table leaf t, for example, is
// read through "t_validation" and gated by "t_validation_check"; a scripting node s is read
// through "s_container". The suffixes agree with the ids the node compiler gives its elements.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/shared/sql_worker.hpp"
#include "vob/data_science/node_model/nodes.hpp"
#include "vob/proto/messages/dataset_sink_worker.hpp"

namespace vob::data_science::node_model {

// The enclave nodes that stand for one referenced node: the one whose output a dependent reads
// (mounts, or names in a table mapping) and further ones it must wait for.
struct DependencyNodeIds {
    std::string main_id;
    std::vector<std::string> extra_ids;

    // Appends the main id, then every extra id (nothing de-duplicated); returns the main id.
    std::string add_to_dependencies(std::vector<std::string>& dependencies) &&;

    friend bool operator==(const DependencyNodeIds&, const DependencyNodeIds&) = default;
};

// How dependents reach a node of a version whose node compiler may place some kinds differently.
struct DependencyRule {
    // Snowflake import connectors run as a scripting container ("<id>_container"); otherwise
    // every import connector is reached by its own id.
    bool snowflake_import_in_container = false;
};

inline constexpr DependencyRule v9_dependency_rule{};

DependencyNodeIds get_enclave_dependency_node_id_from_node(const NodeV9& node, DependencyRule rule);
// Its main id alone (a table's without forming its extra ids).
std::string get_enclave_dependency_main_id(const NodeV9& node, DependencyRule rule);
inline DependencyNodeIds get_enclave_dependency_node_id_from_node(const NodeV9& node) {
    return get_enclave_dependency_node_id_from_node(node, v9_dependency_rule);
}

// Absent when no node has that id.
std::optional<DependencyNodeIds> get_enclave_dependency_node_ids(const std::string& id, const NodeMap& nodes,
                                                                 DependencyRule rule = v9_dependency_rule);

// The node a leaf's dataset is uploaded to: the id of a raw leaf, "<id>_leaf" of a table leaf;
// absent for a computation or an unknown id.
std::optional<std::string> get_enclave_leaf_node_id(const std::string& id, const NodeMap& nodes);

// The node's display name; "Node not found" for an unknown id.
error::Result<std::string> get_dependency_node_name(const std::string& id, const NodeMap& nodes);

// One resolved table per mapping, in order; "No node found for '<nodeId>'" at the first unknown
// node. An empty list needs no lookup.
error::Result<std::vector<shared::ResolvedTableMapping>> construct_table_dependency_mappings(
    const std::vector<TableMapping>& mappings, const NodeMap& nodes, DependencyRule rule = v9_dependency_rule);

// How a dataset sink's zip selection names the stored files.
struct SinkInputRule {
    // A selection of exactly one file stores it under the dataset's name.
    bool name_single_file_after_dataset = false;
};

// The dataset sink's SinkInput: the main id of the input node (its extra ids are the caller's
// to list), the dataset name and the file choice. "No node found for '<dependency>'" when the
// input node is unknown.
error::Result<proto::dataset_sink::SinkInput> try_into_sink_input_v9(DatasetSinkInput input, const NodeMap& nodes,
                                                                     SinkInputRule sink_rule = {},
                                                                     DependencyRule rule = v9_dependency_rule);

// "No node found for '<id>'".
std::string no_node_found(const std::string& id);

}  // namespace vob::data_science::node_model
