/*
 * Compiles a room configuration into a DataRoom and the room state that later commits build on.
 * Elements are appended to one list in a fixed order: enclave specifications, then nodes in
 * configuration order, then the authentication method, then one group per participant. Before each
 * group, `origins` records the index at which that group's elements start, so each element can
 * later be traced to its source. The state takes over the configuration's nodes and participants,
 * and every failing step returns its error at once.
 */
#include "vob/data_science/node_model/data_room.hpp"

#include <utility>

#include "vob/base/base64.hpp"
#include "vob/data_science/node_model/element_ids.hpp"
#include "vob/data_science/shared/permissions.hpp"
#include "vob/data_science/node_model/permissions.hpp"

namespace vob::data_science::node_model::data_room {

namespace dr = proto::data_room;

error::Result<CompiledConfiguration> compile_configuration(const ConfigurationView& configuration, bool interactive,
                                                           const node_model::NodeCompilerPolicy& policy) {
    // With 2 enclave specifications, 5 nodes and 3 participants, this reserves 2 + 20 + 3 + 1 = 26
    // elements, the 1 being the authentication method.
    std::vector<dr::ConfigurationElement> elements;
    // Room for what most rooms hold (a node is a few elements, a table leaf or a script more), so
    // that the list seldom moves its elements while it grows.
    elements.reserve(configuration.enclave_specifications.size() + 4 * configuration.nodes.size() +
                     configuration.participants.size() + 1);
    commit::RoomState state{.enable_development = configuration.enable_development,
                            .interactive = interactive,
                            .force_spark_validation = configuration.enable_force_spark_validation};
    ElementOrigins origins;

    for (const auto& specification : configuration.enclave_specifications) {
        // This must be called while `elements.size()` is still the index of this specification's
        // first element, before the specification's elements are added.
        origins.begin(elements.size(), ElementSource::EnclaveSpecification, specification.id);
        if (auto recorded = shared::add_enclave_specification_configuration_elements(
                specification, elements, state.enclave_specifications);
            !recorded) {
            return std::unexpected(std::move(recorded.error()));
        }
    }

    // The state takes the nodes over; they are compiled from there, in the configuration's order.
    std::vector<const NodeV9*> nodes;
    if (auto taken = shared::take_node_map(configuration.nodes, state.nodes, nodes); !taken) {
        return std::unexpected(std::move(taken.error()));
    }
    // Built only after `take_node_map`, so that `state.nodes` is already filled when the nodes are
    // compiled.
    const node_model::NodeCompilation compilation{policy, elements, state.enclave_specifications, state.nodes,
                                              configuration.enable_force_spark_validation};
    for (const NodeV9* node : nodes) {
        origins.begin(elements.size(), ElementSource::Node, node->id);
        if (auto compiled = node_model::add_node_configuration_elements(*node, compilation); !compiled) {
            return std::unexpected(std::move(compiled.error()));
        }
    }

    std::optional<dr::DcrSecretPolicy> dcr_secret;
    if (configuration.dcr_secret_id_base64) {
        auto secret = base::decode_base64(*configuration.dcr_secret_id_base64);
        // An undecodable secret id fails the whole compile before the authentication element is
        // added.
        if (!secret) return error::fail("Failed to decode dcr secret id: " + secret.error().message());
        dcr_secret = dr::DcrSecretPolicy{std::move(*secret)};
    }
    origins.begin(elements.size(), ElementSource::AuthenticationMethod);
    elements.push_back({std::string(node_model::authentication_method_id),
                        dr::AuthenticationMethod{
                            .qj_pki = dr::PkiPolicy{configuration.enclave_root_certificate_pem},
                            .dcr_secret = std::move(dcr_secret),
                        }});

    // A failure here leaves no participant elements, because the loop below never runs.
    auto initial_participants = shared::build_participant_map(configuration.participants);
    if (!initial_participants) return std::unexpected(std::move(initial_participants.error()));
    state.initial_participants = std::move(*initial_participants);
    for (const auto& participant : configuration.participants) {
        origins.begin(elements.size(), ElementSource::Participant, participant.user);
        // The basic permissions depend on both the development flag and `interactive`, so static
        // and interactive rooms grant participants different permissions.
        if (auto granted = node_model::add_participant_permission_configuration_elements(
                participant, shared::get_basic_permissions(state.enable_development, interactive),
                elements, state.nodes, policy.dependencies,
                policy.validation_report_permissions_last);
            !granted) {
            return std::unexpected(std::move(granted.error()));
        }
    }
    // The view is const, but `participants` refers to the caller's vector, so this move empties
    // the caller's participants. It must stay after the loop above, which still reads them.
    state.participants = std::move(configuration.participants);
    // Runs after every element has been appended, because it needs the full list together with all
    // of its origins.
    if (auto unique = record_elements(state.elements, elements, origins, 0); !unique) {
        return std::unexpected(std::move(unique.error()));
    }

    dr::DataRoom data_room{
        .id = configuration.id,
        .name = configuration.title,
        .description = configuration.description,
        .governance_protocol = dr::GovernanceProtocol{},
        .initial_configuration = dr::DataRoomConfiguration{std::move(elements)},
    };
    // Interactive rooms are governed by affected-data-owner approval, and static rooms by a static
    // policy.
    if (interactive) {
        data_room.governance_protocol->policy = dr::AffectedDataOwnersApprovePolicy{};
    } else {
        data_room.governance_protocol->policy = dr::StaticDataRoomPolicy{};
    }
    return CompiledConfiguration{std::move(data_room), std::move(state)};
}

}  // namespace vob::data_science::node_model::data_room
