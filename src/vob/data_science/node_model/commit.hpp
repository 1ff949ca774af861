// Configuration commits of data-science rooms of the version 9 node model: the commit records
// (commit_records.hpp), the commit compile context of version N and the commit compile.
//
// A commit adds one node to an interactive room, grants analyst permission on it to a list of
// users and may bring enclave specifications. It names the state it builds on by its history pin;
// its modifications are relative to that state, while the context always moves to the newest.
#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/node_model/commit_records.hpp"
#include "vob/data_science/node_model/element_ids.hpp"
#include "vob/data_science/node_model/node_compiler.hpp"
#include "vob/data_science/node_model/nodes.hpp"
#include "vob/data_science/shared/history.hpp"
#include "vob/data_science/shared/history_pin.hpp"
#include "vob/data_science/shared/out_of_line.hpp"
#include "vob/data_science/shared/permissions.hpp"
#include "vob/data_science/shared/records/participants.hpp"
#include "vob/data_science/version.hpp"
#include "vob/json/json.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::node_model::commit {

using shared::EnclaveSpecification;
using shared::Participant;
using shared::ParticipantMap;
using node_model::NodeV9;

// Everything a commit compile context holds beside its history.
struct RoomState {
    std::vector<Participant> participants{};  // as they stand after the last commit
    node_model::NodeMap nodes{};                  // of the room and of every commit
    shared::WorkerProtocols enclave_specifications{};
    ParticipantMap initial_participants{};    // as configured
    KnownElements elements{};                 // of the room and of every commit, by id
    bool enable_development = false;
    bool interactive = false;
    bool force_spark_validation = false;  // the room's, given to its own table leaves
    friend bool operator==(const RoomState&, const RoomState&) = default;
};

// The state one compile hands to the compile of the room's next commit, whose history holds
// commits of the record type `Commit`. Copied, moved and destroyed in the slice that compiles its
// version's records (extern in data_science/records.hpp), not in every file that holds the
// contexts of every version.
template <class Commit>
struct CommitCompileContextOf : RoomState {
    VOB_OUT_OF_LINE_RECORD(CommitCompileContextOf);

    shared::CommitHistory<Commit> history;

    // The initial pin (SHA-256 of the identifier), then the pin of every commit, oldest first.
    std::vector<std::string> all_pins(std::string_view data_room_id) const { return history.all_pins(data_room_id); }

    // The participant `user` as of the state `pin` names; none when the user had no entry then.
    error::Result<std::optional<Participant>> participant_at_history_pin(std::string_view data_room_id,
                                                                         std::string_view pin,
                                                                         const std::string& user) const {
        std::optional<std::size_t> count;
        if (pin.size() == shared::history_pin_size) {
            if (pin == shared::generate_history_pin(data_room_id, {})) {
                count = 0;
            } else {
                for (std::size_t i = 0; i < history.entries.size(); ++i) {
                    if (history.entries[i].metadata.history_pin == pin) {
                        count = i + 1;
                        break;
                    }
                }
            }
        }
        if (!count) return error::fail("History pin does not refer to an existing history");
        const Participant* participant = history.participant_after(*count, user, initial_participants);
        if (!participant) return std::optional<Participant>{};
        return std::optional<Participant>{*participant};
    }

    friend bool operator==(const CommitCompileContextOf&, const CommitCompileContextOf&) = default;
};

VOB_OUT_OF_LINE_RECORD_DEFINE_TEMPLATE(CommitCompileContextOf, (class Commit), (Commit))

// The context of version N of the node model.
template <unsigned N>
struct CommitCompileContext : CommitCompileContextOf<DataScienceCommit<N>> {
    friend bool operator==(const CommitCompileContext&, const CommitCompileContext&) = default;
};

using CommitCompileContextV9 = CommitCompileContext<9>;

// Asks for a user's participant entry in the state the commit builds on.
using ParticipantAtBase = std::function<error::Result<std::optional<Participant>>(const std::string& user)>;

// The states a commit is placed between: the one it builds on and the one it makes (0 is the
// room's configuration, n the state after its n-th commit).
struct CommitStates {
    std::size_t base = 0;
    std::size_t made = 0;
};

// Steps of an "addComputation" commit after its base is located: refuses a node id already
// present, records the node and the specifications, and builds the ConfigurationCommit (the added
// elements, then the changed participants), refusing added elements that take the id of another
// element (element_ids.hpp). `state` moves to the newest state; `changed_participants` receives each analyst's
// participant as the commit leaves it in `state.participants` (a user's first entry there, the
// one commits update).
error::Result<proto::data_room::ConfigurationCommit> compile_add_computation(
    std::string id, std::string name, AddComputationCommitV9 add, const shared::CommitBase& base,
    CommitStates states, RoomState& state, const ParticipantAtBase& participant_at_base,
    const node_model::NodeCompilerPolicy& policy, ParticipantMap& changed_participants);

// The number of the state `base` names in `history` (0: the room's configuration).
template <class History>
std::size_t state_number(const History& history, const shared::CommitBase& base) {
    if (base.is_latest) return history.entries.size();
    for (std::size_t i = 0; i < history.entries.size(); ++i) {
        if (history.entries[i].metadata.history_pin == base.history_pin) return i + 1;
    }
    return 0;
}

// The added computation of a commit kind, with its node in the version 9 node model. Commit
// kinds of other node models provide their own overload beside their records.
inline AddComputationCommitV9 as_add_computation_v9(DataScienceCommitKindV9 kind) {
    return std::get<AddComputationCommitV9>(std::move(kind));
}

// Compiles `commit` against `context` for the version `V` (its commit and context types) and
// grows `context` by the commit's history entry, which holds a copy of `commit` (or `commit`
// itself when it is given as an rvalue) and the commit's ConfigurationCommit; returns that
// ConfigurationCommit length-delimited, encoded once for both the history pin and the output. On
// failure `context` may be partly changed: the caller discards it.
template <class V, class Commit>
    requires std::same_as<std::remove_cvref_t<Commit>, typename V::Commit>
error::Result<std::string> compile_commit_into(Commit&& commit, typename V::Context& context,
                                               const node_model::NodeCompilerPolicy& policy) {
    auto base = context.history.locate(commit.enclave_data_room_id, commit.history_pin);
    if (!base) return std::unexpected(std::move(base.error()));
    const ParticipantAtBase participant_at_base = [&](const std::string& user) {
        return context.participant_at_history_pin(base->data_room_id, base->history_pin, user);
    };
    ParticipantMap changed;
    auto configuration_commit = compile_add_computation(commit.id, commit.name, as_add_computation_v9(commit.kind),
                                                        *base,
                                                        {state_number(context.history, *base),
                                                         context.history.entries.size() + 1},
                                                        context, participant_at_base, policy, changed);
    if (!configuration_commit) return std::unexpected(std::move(configuration_commit.error()));
    std::string delimited = proto::data_room::encode_configuration_commit(*configuration_commit);
    context.history.append_pinned(std::forward<Commit>(commit), std::move(*configuration_commit), std::move(changed),
                                  shared::delimited_body(delimited));
    return delimited;
}

// Compiles `commit` against `context` for the version `V` (its commit and context types): the
// commit unchanged, its ConfigurationCommit and the context grown by one history entry.
template <class V>
error::Result<CompiledCommit<V>> compile_commit(typename V::Commit commit, typename V::Context context,
                                                const node_model::NodeCompilerPolicy& policy) {
    auto delimited = compile_commit_into<V>(commit, context, policy);
    if (!delimited) return std::unexpected(std::move(delimited.error()));
    proto::data_room::ConfigurationCommit configuration_commit = context.history.entries.back().configuration_commit;
    return CompiledCommit<V>{std::move(commit), std::move(configuration_commit), std::move(context),
                             std::move(*delimited)};
}

}  // namespace vob::data_science::node_model::commit
