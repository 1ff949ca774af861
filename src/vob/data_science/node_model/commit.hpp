// Configuration commits of data-science rooms of the version 9 node model: the commit kind
// "addComputation" (every version from 9 on), the commit record and commit compile context of
// version N (DataScienceCommit<9> is DataScienceCommitV9, DataScienceCommit<10> is
// DataScienceCommitV10, and so on: the versions differ only in the record names), and the commit
// compile.
//
// A commit adds one node to an interactive room, grants analyst permission on it to a list of
// users and may bring enclave specifications. It names the state it builds on by its history pin;
// its modifications are relative to that state, while the context always moves to the newest.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/node_model/element_ids.hpp"
#include "vob/data_science/node_model/node_compiler.hpp"
#include "vob/data_science/node_model/nodes.hpp"
#include "vob/data_science/shared/history.hpp"
#include "vob/data_science/shared/history_pin.hpp"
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

namespace detail {

// "<prefix><N>", held in static storage by RecordNames.
template <std::size_t L>
struct VersionedName {
    char text[L + 10]{};
    std::size_t size = 0;
    constexpr std::string_view view() const { return {text, size}; }
};

template <unsigned N, std::size_t L>
constexpr VersionedName<L> versioned_name(const char (&prefix)[L]) {
    VersionedName<L> name;
    for (std::size_t i = 0; i + 1 < L; ++i) name.text[name.size++] = prefix[i];
    char digits[10]{};
    std::size_t count = 0;
    for (unsigned n = N; count == 0 || n != 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
    while (count > 0) name.text[name.size++] = digits[--count];
    return name;
}

}  // namespace detail

// The record names of version N in the readers' messages ("DataScienceCommitV9", ...).
template <unsigned N>
struct RecordNames {
    static constexpr auto commit_name = detail::versioned_name<N>("DataScienceCommitV");
    static constexpr auto configuration_name = detail::versioned_name<N>("DataScienceDataRoomConfigurationV");
    static constexpr auto interactive_name = detail::versioned_name<N>("InteractiveDataScienceDataRoomV");
    static constexpr auto room_name = detail::versioned_name<N>("DataScienceDataRoomV");
    static constexpr std::string_view commit = commit_name.view();
    static constexpr std::string_view configuration = configuration_name.view();
    static constexpr std::string_view interactive = interactive_name.view();
    static constexpr std::string_view room = room_name.view();
};

struct AddComputationCommitV9 {
    NodeV9 node;
    std::vector<std::string> analysts;  // users who get analyst permission on the node, in order
    std::vector<EnclaveSpecification> enclave_specifications;
    friend bool operator==(const AddComputationCommitV9&, const AddComputationCommitV9&) = default;
};

constexpr auto describe(json::For<AddComputationCommitV9>) {
    using T = AddComputationCommitV9;
    return json::record<T>("AddComputationCommitV9", json::required("node", &T::node),
                           json::required("analysts", &T::analysts),
                           json::required("enclaveSpecifications", &T::enclave_specifications));
}

// {"addComputation":{...}}.
struct DataScienceCommitKindV9 : std::variant<AddComputationCommitV9> {
    using variant::variant;
};

constexpr auto describe(json::For<DataScienceCommitKindV9>) {
    return json::tagged<DataScienceCommitKindV9>("DataScienceCommitKindV9",
                                                 json::newtype<AddComputationCommitV9>("addComputation"));
}

template <unsigned N>
struct DataScienceCommit {
    std::string id;
    std::string name;
    std::string enclave_data_room_id;  // hexadecimal
    std::string history_pin;           // hexadecimal, 32 bytes
    DataScienceCommitKindV9 kind;
    friend bool operator==(const DataScienceCommit&, const DataScienceCommit&) = default;
};

template <unsigned N>
constexpr auto describe(json::For<DataScienceCommit<N>>) {
    using T = DataScienceCommit<N>;
    return json::record<T>(RecordNames<N>::commit, json::required("id", &T::id), json::required("name", &T::name),
                           json::required("enclaveDataRoomId", &T::enclave_data_room_id),
                           json::required("historyPin", &T::history_pin), json::required("kind", &T::kind));
}

using DataScienceCommitV9 = DataScienceCommit<9>;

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
// commits of the record type `Commit`.
template <class Commit>
struct CommitCompileContextOf : RoomState {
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

// Compiles `commit` against `context` for the version `V` (its commit and context types): the
// commit unchanged, its ConfigurationCommit and the context grown by one history entry.
template <class V>
error::Result<CompiledCommit<V>> compile_commit(typename V::Commit commit, typename V::Context context,
                                                const node_model::NodeCompilerPolicy& policy) {
    typename V::Commit kept = commit;
    auto base = context.history.locate(commit.enclave_data_room_id, commit.history_pin);
    if (!base) return std::unexpected(std::move(base.error()));
    const ParticipantAtBase participant_at_base = [&](const std::string& user) {
        return context.participant_at_history_pin(base->data_room_id, base->history_pin, user);
    };
    ParticipantMap changed;
    auto configuration_commit = compile_add_computation(std::move(commit.id), std::move(commit.name),
                                                        as_add_computation_v9(std::move(commit.kind)),
                                                        *base,
                                                        {state_number(context.history, *base),
                                                         context.history.entries.size() + 1},
                                                        context, participant_at_base, policy, changed);
    if (!configuration_commit) return std::unexpected(std::move(configuration_commit.error()));
    context.history.append_pinned(kept, *configuration_commit, std::move(changed));
    return CompiledCommit<V>{std::move(kept), std::move(*configuration_commit), std::move(context)};
}

}  // namespace vob::data_science::node_model::commit

// Compiled once, in commit.cpp.
VOB_JSON_EXTERN(vob::data_science::node_model::commit::DataScienceCommitKindV9);
