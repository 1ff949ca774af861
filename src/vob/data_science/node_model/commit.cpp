/*
 * Compiles an "addComputation" commit into a ConfigurationCommit and moves the room state to the
 * newest state while doing so. The node is stored in `state.nodes`; then the commit's enclave
 * specifications and the node's own elements go into `added`, with `origins` noting which source
 * made each stretch of elements. Each analyst is then granted the analyst role: a new user becomes
 * an added participant element, and a known user becomes a changed one. The added ids are checked
 * against each other and against the elements the room already knows, and then recorded. The
 * commit lists all adds before all changes.
 */
#include "vob/data_science/node_model/commit.hpp"

#include <algorithm>
#include <utility>

#include "vob/data_science/node_model/permissions.hpp"

namespace vob::data_science::node_model::commit {

namespace dr = proto::data_room;

error::Result<dr::ConfigurationCommit> compile_add_computation(std::string id, std::string name,
                                                               AddComputationCommitV9 add,
                                                               const shared::CommitBase& base,
                                                               CommitStates states, RoomState& state,
                                                               const ParticipantAtBase& participant_at_base,
                                                               const node_model::NodeCompilerPolicy& policy,
                                                               ParticipantMap& changed_participants) {
    const std::string node_id = add.node.id;
    // Checked before anything in `state` is touched, so a refused duplicate leaves the room's
    // nodes as they were.
    if (auto fresh = shared::check_node_is_new(node_id, state.nodes.contains(node_id), base.is_latest);
        !fresh) {
        return std::unexpected(std::move(fresh.error()));
    }
    // The room keeps the node; it is compiled from there.
    const NodeV9& node = state.nodes.emplace(node_id, std::move(add.node)).first->second;

    std::vector<dr::ConfigurationElement> added;
    std::vector<dr::ConfigurationElement> changed;
    ElementOrigins origins;
    for (auto& specification : add.enclave_specifications) {
        // Each origins.begin marks the index in `added` from which the following elements belong
        // to the named source, so an id clash can be reported against the specification, node or
        // participant that produced it.
        origins.begin(added.size(), ElementSource::EnclaveSpecification, specification.id);
        if (auto recorded = shared::add_enclave_specification_configuration_elements(
                std::move(specification), added, state.enclave_specifications);
            !recorded) {
            return std::unexpected(std::move(recorded.error()));
        }
    }
    origins.begin(added.size(), ElementSource::Node, node_id);
    if (auto compiled = node_model::add_node_configuration_elements(
            node, node_model::NodeCompilation{policy, added, state.enclave_specifications, state.nodes, false});
        !compiled) {
        return std::unexpected(std::move(compiled.error()));
    }

    const shared::ParticipantPermission analyst_role{shared::AnalystPermission{node_id}};
    const auto add_element = [&](const Participant& participant, std::vector<dr::ConfigurationElement>& into) {
        // Only elements going into `added` get an origin entry; changed participant elements are
        // not part of the id checks below.
        if (&into == &added) origins.begin(added.size(), ElementSource::Participant, participant.user);
        return node_model::add_participant_permission_configuration_elements(
            participant, shared::get_basic_permissions(state.enable_development, state.interactive),
            into, state.nodes, policy.dependencies, policy.validation_report_permissions_last);
    };
    for (const auto& analyst : add.analysts) {
        const auto current = std::ranges::find(state.participants, analyst, &Participant::user);
        error::Result<void> appended;
        // A user with no entry yet is appended to the newest state with just the analyst role, and
        // that entry becomes an added element.
        if (current == state.participants.end()) {
            Participant participant{analyst, {analyst_role}};
            state.participants.push_back(participant);
            appended = add_element(std::move(participant), added);
        } else {
            current->permissions.push_back(analyst_role);
            // Modifications are relative to the base: on the latest state the current entry is
            // sent as changed, otherwise the entry as it stood at the base plus the new role; a
            // user unknown at the base is added there instead.
            if (base.is_latest) {
                appended = add_element(*current, changed);
            } else {
                auto then = participant_at_base(analyst);
                if (!then) return std::unexpected(std::move(then.error()));
                if (*then) {
                    (*then)->permissions.push_back(analyst_role);
                    appended = add_element(std::move(**then), changed);
                } else {
                    appended = add_element(Participant{analyst, {analyst_role}}, added);
                }
            }
        }
        if (!appended) return std::unexpected(std::move(appended.error()));
    }
    // Runs after every grant, so each recorded entry carries all roles this commit gave; find
    // returns the user's first entry, which always exists because the loop above found or pushed
    // it.
    for (const auto& analyst : add.analysts) {
        if (changed_participants.contains(analyst)) continue;
        changed_participants.emplace(analyst, *std::ranges::find(state.participants, analyst, &Participant::user));
    }

    if (auto unique = check_element_ids(added, origins); !unique) return std::unexpected(std::move(unique.error()));
    // An element the room holds under a colliding id, built again from its node as it was compiled.
    const RebuildElement rebuild = [&](const ElementOrigin& origin, std::size_t made_in,
                                       const std::string& element_id) -> std::optional<dr::ConfigurationElement> {
        const auto node = state.nodes.find(origin.name);
        if (node == state.nodes.end()) return std::nullopt;
        std::vector<dr::ConfigurationElement> elements;
        if (!node_model::add_node_configuration_elements(
                node->second, node_model::NodeCompilation{policy, elements, state.enclave_specifications, state.nodes,
                                                          made_in == 0 && state.force_spark_validation})) {
            return std::nullopt;
        }
        const auto found = std::ranges::find(elements, element_id, &dr::ConfigurationElement::id);
        if (found == elements.end()) return std::nullopt;
        return std::move(*found);
    };
    // Compares the added elements with the ones `state.elements` already holds, given the base
    // state number and `rebuild` for re-creating a colliding element from its node.
    if (auto unique = check_added_element_ids(added, origins, state.elements, states.base, rebuild); !unique) {
        return std::unexpected(std::move(unique.error()));
    }
    // Stores the added elements in `state.elements` under the number of the state this commit
    // makes.
    if (auto unique = record_elements(state.elements, added, origins, states.made); !unique) {
        return std::unexpected(std::move(unique.error()));
    }

    dr::ConfigurationCommit commit{.id = std::move(id),
                                   .name = std::move(name),
                                   .data_room_id = base.data_room_id,
                                   .data_room_history_pin = base.history_pin};
    commit.modifications.reserve(added.size() + changed.size());
    for (auto& element : added) commit.modifications.push_back({dr::AddModification{std::move(element)}});
    for (auto& element : changed) commit.modifications.push_back({dr::ChangeModification{std::move(element)}});
    return commit;
}

}  // namespace vob::data_science::node_model::commit

// The JSON code of the commit kind, declared extern in commit_records.hpp and compiled only here.
VOB_JSON_INSTANTIATE(vob::data_science::node_model::commit::DataScienceCommitKindV9);
