/*
 * Resolves a reference to a node of the version 9 model into the ids of the enclave compute nodes
 * that carry that node's data. get_enclave_dependency_node_id_from_node is the core: a table leaf
 * gives a main id and one extra id, and computation kinds map to suffixed or bare ids according to
 * the DependencyRule. The lookup wrappers search the NodeMap and report an unknown id as an empty
 * optional or a "No node found" failure. Table mappings and dataset sink inputs are built on top
 * of those wrappers.
 */
#include "vob/data_science/node_model/dependencies.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "vob/data_science/shared/steps.hpp"

namespace vob::data_science::node_model {

namespace ds = proto::dataset_sink;

std::string no_node_found(const std::string& id) { return "No node found for '" + id + "'"; }

// Rvalue-qualified because the extra ids and the main id are moved out. The main id is pushed as a
// copy before being returned. Example: {"t_validation", {"t_validation_check"}} appends both ids
// in that order and returns "t_validation".
std::string DependencyNodeIds::add_to_dependencies(std::vector<std::string>& dependencies) && {
    dependencies.push_back(main_id);
    for (auto& extra : extra_ids) dependencies.push_back(std::move(extra));
    return std::move(main_id);
}

// A table leaf's main id is formed here directly, so the "_validation_check" extra id is never
// built. This suffix must match the one formed in get_enclave_dependency_node_id_from_node.
std::string get_enclave_dependency_main_id(const NodeV9& node, DependencyRule rule) {
    if (const auto* leaf = std::get_if<LeafNodeV2>(&node.kind); leaf && std::holds_alternative<TableLeafNodeV2>(leaf->kind)) {
        return node.id + "_validation";
    }
    return get_enclave_dependency_node_id_from_node(node, rule).main_id;
}

DependencyNodeIds get_enclave_dependency_node_id_from_node(const NodeV9& node, DependencyRule rule) {
    if (const auto* leaf = std::get_if<LeafNodeV2>(&node.kind)) {
        if (std::holds_alternative<TableLeafNodeV2>(leaf->kind)) {
            // The check's id is moved into the list (a list written out in braces would copy it).
            DependencyNodeIds ids{get_enclave_dependency_main_id(node, rule), {}};
            ids.extra_ids.push_back(node.id + "_validation_check");
            return ids;
        }
        return {node.id, {}};
    }
    // Any node that is not a leaf is read as a computation; std::get throws
    // std::bad_variant_access if it is neither.
    const auto& kind = std::get<ComputationNodeV9>(node.kind).kind;
    return std::visit(
        [&]<class K>(const K& computation) -> DependencyNodeIds {
            // These three kinds are read through their container node, so a scripting node "s"
            // resolves to "s_container".
            if constexpr (std::is_same_v<K, SqliteComputationNode> || std::is_same_v<K, ScriptingComputationNodeV9> ||
                          std::is_same_v<K, SyntheticDataComputationNode>) {
                return {node.id + "_container", {}};
            } else if constexpr (std::is_same_v<K, MatchingComputationNode>) {
                return {node.id + "_match_node", {}};
            } else if constexpr (std::is_same_v<K, EnvironmentComputationNode>) {
                return {node.id + "_env_create", {}};
            } else if constexpr (std::is_same_v<K, ImportConnectorNodeV9>) {
                // Only a Snowflake import under a rule that enables it moves to a container. Under
                // v9_dependency_rule, import "imp" stays "imp"; with snowflake_import_in_container
                // set, it becomes "imp_container".
                const bool container =
                    rule.snowflake_import_in_container && std::holds_alternative<SnowflakeConfig>(computation.kind);
                return {container ? node.id + "_container" : node.id, {}};
            } else {
                return {node.id, {}};
            }
        },
        kind);
}

std::optional<DependencyNodeIds> get_enclave_dependency_node_ids(const std::string& id, const NodeMap& nodes,
                                                                 DependencyRule rule) {
    const auto found = nodes.find(id);
    if (found == nodes.end()) return std::nullopt;
    return get_enclave_dependency_node_id_from_node(found->second, rule);
}

std::optional<std::string> get_enclave_leaf_node_id(const std::string& id, const NodeMap& nodes) {
    const auto found = nodes.find(id);
    if (found == nodes.end()) return std::nullopt;
    const auto* leaf = std::get_if<LeafNodeV2>(&found->second.kind);
    if (!leaf) return std::nullopt;
    // A table leaf's data is uploaded to "<id>_leaf", while a raw leaf receives its upload under
    // its own id.
    if (std::holds_alternative<TableLeafNodeV2>(leaf->kind)) return found->second.id + "_leaf";
    return found->second.id;
}

error::Result<std::string> get_dependency_node_name(const std::string& id, const NodeMap& nodes) {
    const auto found = nodes.find(id);
    if (found == nodes.end()) return error::fail("Node not found");
    return found->second.name;
}

error::Result<std::vector<shared::ResolvedTableMapping>> construct_table_dependency_mappings(
    const std::vector<TableMapping>& mappings, const NodeMap& nodes, DependencyRule rule) {
    std::vector<shared::ResolvedTableMapping> resolved;
    resolved.reserve(mappings.size());
    // Mappings are resolved in order, and the first unknown node stops the loop with no partial
    // result.
    for (const auto& mapping : mappings) {
        auto ids = get_enclave_dependency_node_ids(mapping.node_id, nodes, rule);
        if (!ids) return error::fail(no_node_found(mapping.node_id));
        // The extra ids are moved into the mapping, so a table mapping keeps its
        // "_validation_check" wait.
        resolved.push_back({mapping.node_id, std::move(ids->main_id), std::move(ids->extra_ids), mapping.table_name});
    }
    return resolved;
}

error::Result<ds::SinkInput> try_into_sink_input_v9(DatasetSinkInput input, const NodeMap& nodes,
                                                    SinkInputRule sink_rule, DependencyRule rule) {
    ds::SinkInput sink;
    if (const auto* zip = std::get_if<shared::ZipInputDataType>(&input.input_data_type)) {
        ds::SinkInputZip selection;
        // A zip input that lists files selects exactly those files; any other zip input selects
        // all files; a non-zip input is stored as a raw file.
        if (const auto* files = std::get_if<std::vector<std::string>>(zip)) {
            auto single_files = shared::collect_sink_single_files(*files);
            // The count is taken after collect_sink_single_files. The rename copies dataset_name,
            // which must happen before that name is moved into sink.name below.
            if (sink_rule.name_single_file_after_dataset && single_files.size() == 1) {
                single_files.front().rename = input.dataset_name;
            }
            selection.selection = ds::FileSelection{std::move(single_files)};
        } else {
            selection.selection = ds::AllFiles{};
        }
        sink.file = std::move(selection);
    } else {
        sink.file = ds::RawFile{};
    }
    // The file choice is built before the lookup. An unknown dependency still fails and discards
    // it. The extra ids are dropped here.
    auto ids = get_enclave_dependency_node_ids(input.dependency, nodes, rule);
    if (!ids) return error::fail(no_node_found(input.dependency));
    sink.dependency = std::move(ids->main_id);
    sink.name = std::move(input.dataset_name);
    return sink;
}

}  // namespace vob::data_science::node_model
