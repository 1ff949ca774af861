/*
 * Builds one participant's user-permission configuration element from the participant's roles and
 * the room's node map. The basic permissions come first. Each role then appends its permissions in
 * role order, mostly as Execute/Retrieve pairs on enclave node ids, whose order the two anonymous
 * helpers fix. A table owner's validation permissions can be held back and appended after every
 * role. The element is pushed to `elements` only once every role has resolved, so a failing role
 * leaves `elements` unchanged.
 */
#include "vob/data_science/node_model/permissions.hpp"

#include <iterator>
#include <utility>
#include <variant>

#include "vob/data_science/node_model/dependencies.hpp"

namespace vob::data_science::node_model {

namespace dr = proto::data_room;

namespace {

// The second permission takes the node id itself, the first a copy.
void execute_and_retrieve(std::vector<dr::Permission>& permissions, std::string compute_node_id) {
    permissions.push_back({dr::ExecuteComputePermission{compute_node_id}});
    permissions.push_back({dr::RetrieveComputeResultPermission{std::move(compute_node_id)}});
}

// Same pair in the opposite order, Retrieve before Execute; the validation nodes use this order,
// and swapping the helpers changes the output order.
void retrieve_and_execute(std::vector<dr::Permission>& permissions, std::string compute_node_id) {
    permissions.push_back({dr::RetrieveComputeResultPermission{compute_node_id}});
    permissions.push_back({dr::ExecuteComputePermission{std::move(compute_node_id)}});
}

}  // namespace

std::string get_enclave_dependency_node_id_from_node_permissions(const NodeV9& node, DependencyRule rule) {
    // For a match node with id "m1" this gives "m1_match_filter_node" whatever `rule` is.
    if (computation_of<MatchingComputationNode>(node)) return node.id + "_match_filter_node";
    return get_enclave_dependency_main_id(node, rule);
}

error::Result<void> add_participant_permission_configuration_elements(const Participant& participant,
                                                                      std::vector<dr::Permission> basic_permissions,
                                                                      std::vector<dr::ConfigurationElement>& elements,
                                                                      const NodeMap& nodes, DependencyRule rule,
                                                                      bool validation_reports_last) {
    // Role permissions are appended after the basic ones, so the basic permissions always lead the
    // list.
    std::vector<dr::Permission> permissions = std::move(basic_permissions);
    // A role grants at most seven permissions (a table's owner: the leaf, its dependency and its
    // validation's check and report).
    permissions.reserve(permissions.size() + 7 * participant.permissions.size());
    std::vector<dr::Permission> validation_reports;
    for (const auto& role : participant.permissions) {
        // A role is tested as data owner, then as analyst. Any other alternative grants the
        // room-status update.
        if (const auto* owner = std::get_if<shared::DataOwnerPermission>(&role)) {
            auto leaf_id = get_enclave_leaf_node_id(owner->node_id, nodes);
            // Returns before anything is added to `elements`; the permissions gathered so far are
            // dropped.
            if (!leaf_id) return error::fail(no_node_found(owner->node_id));
            permissions.push_back({dr::LeafCrudPermission{std::move(*leaf_id)}});
            const NodeV9& node = nodes.at(owner->node_id);
            execute_and_retrieve(permissions, get_enclave_dependency_node_id_from_node_permissions(node, rule));
            // `std::get` throws std::bad_variant_access if the node's kind is not a leaf.
            const auto& leaf = std::get<LeafNodeV2>(node.kind);
            if (std::holds_alternative<TableLeafNodeV2>(leaf.kind)) {
                // With `validation_reports_last`, a table owner of "t1" gets LeafCrud and its
                // dependency pair here. Retrieve/Execute on "t1_validation_check" and
                // "t1_validation_report" come only after every role.
                auto& into = validation_reports_last ? validation_reports : permissions;
                retrieve_and_execute(into, owner->node_id + "_validation_check");
                retrieve_and_execute(into, owner->node_id + "_validation_report");
            }
        } else if (const auto* analyst = std::get_if<shared::AnalystPermission>(&role)) {
            // `find` rather than `at`, so an unknown analyst node becomes an error result, not an
            // exception.
            const auto found = nodes.find(analyst->node_id);
            if (found == nodes.end()) return error::fail(no_node_found(analyst->node_id));
            execute_and_retrieve(permissions, get_enclave_dependency_node_id_from_node_permissions(found->second, rule));
            if (computation_of<EnvironmentComputationNode>(found->second)) {
                // An environment node "env1" also grants Execute/Retrieve on "env1_env_report".
                execute_and_retrieve(permissions, analyst->node_id + "_env_report");
            }
        } else {
            permissions.push_back({dr::UpdateDataRoomStatusPermission{}});
        }
    }
    // The held-back validation permissions keep their role order.
    permissions.insert(permissions.end(), std::make_move_iterator(validation_reports.begin()),
                       std::make_move_iterator(validation_reports.end()));
    elements.push_back({"participant_" + participant.user,
                        dr::UserPermission{.email = participant.user,
                                           .permissions = std::move(permissions),
                                           .authentication_method_id = std::string(authentication_method_id)}});
    return {};
}

}  // namespace vob::data_science::node_model
