// The user-permission element of a participant of a room of the version 9 node model:
// "participant_<user>" holding the basic permissions and those of the participant's roles.
#pragma once

#include <string>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/shared/records/participants.hpp"
#include "vob/data_science/node_model/dependencies.hpp"
#include "vob/data_science/node_model/nodes.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_science::node_model {

using shared::Participant;

// The id of the authentication-method element of every data-science room.
inline constexpr std::string_view authentication_method_id = "authentication_method";

// The enclave node a permission on `node` names: the dependency main id (under the version's
// dependency rule), except for a match node, whose users see its filter node
// "<id>_match_filter_node".
std::string get_enclave_dependency_node_id_from_node_permissions(const NodeV9& node,
                                                                 DependencyRule rule = v9_dependency_rule);

// Appends "participant_<user>": the basic permissions, then per role in order
//   dataOwner of a leaf: LeafCrud on its upload node, Execute and Retrieve on its dependency node,
//                        and for a table also Retrieve/Execute on "_validation_check" and
//                        "_validation_report" (with `validation_reports_last`, those four come
//                        after the permissions of every role instead, in role order);
//   analyst of a node:   Execute and Retrieve on its node (and on "_env_report" of an environment);
//   manager:             UpdateDataRoomStatus.
// "No node found for '<id>'" for a role on an unknown node or a data owner of a computation;
// nothing is appended then.
error::Result<void> add_participant_permission_configuration_elements(
    const Participant& participant, std::vector<proto::data_room::Permission> basic_permissions,
    std::vector<proto::data_room::ConfigurationElement>& elements, const NodeMap& nodes,
    DependencyRule rule = v9_dependency_rule, bool validation_reports_last = false);

}  // namespace vob::data_science::node_model
