// The commit history that every data-science version keeps in its commit compile context, and
// the checks every version's commit compile makes against it before adding a commit.
//
// A version's context holds a `CommitHistory<DataScienceCommitVN>` next to its own tables. To
// compile a commit, the version
//   1. calls `history.locate(commit.enclave_data_room_id, commit.history_pin)`, which decodes both
//      and finds the state the commit builds on;
//   2. calls `check_node_is_new(node_id, already_present, base.is_latest)`;
//   3. builds the ConfigurationCommit with `base.data_room_id` and `base.history_pin`;
//   4. appends the entry with `append_pinned`, which gives it the pin of the state after it
//      (what `pin_after(base.data_room_id, configuration_commit)` gives); a version that encodes
//      the commit for its output passes that encoding, so the commit is encoded once. The history
//      keeps the running pin state over its entries, so each pin costs the digest of the new
//      commit alone.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/shared/history_pin.hpp"
#include "vob/data_science/shared/records/participants.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_science::shared {

// Participants by their "user" value.
using ParticipantMap = std::map<std::string, Participant>;

// What a history entry remembers beside its commits. An entry keeps only the participants its
// commit changed: those of any state are found walking back from it (CommitHistory::
// participant_after), so a commit costs nothing for the participants it leaves alone.
struct DataScienceCommitMergeMetadata {
    ParticipantMap participants;  // changed by the entry's commit, each as it stands after it
    std::string history_pin;      // of the state the entry's commit produced (32 bytes)
    friend bool operator==(const DataScienceCommitMergeMetadata&, const DataScienceCommitMergeMetadata&) = default;
};

template <class Commit>
struct CommitHistoryEntry {
    Commit commit;
    proto::data_room::ConfigurationCommit configuration_commit;
    DataScienceCommitMergeMetadata metadata;
    friend bool operator==(const CommitHistoryEntry&, const CommitHistoryEntry&) = default;
};

// The state a new commit builds on, from its hexadecimal "enclaveDataRoomId" and "historyPin".
struct CommitBase {
    std::string data_room_id;  // decoded, any length
    std::string history_pin;   // decoded, one of the history's pins
    bool is_latest = false;    // the pin names the newest state
    friend bool operator==(const CommitBase&, const CommitBase&) = default;
};

// Decodes the identifier ("Failed to decode enclave_data_room_id: " + hex error) and the pin
// ("Failed to decode history_pin: " + hex error), fails with "Cannot compute history pins: " and
// the reason when libcrypto provides no SHA-256, and finds the pin in `pins_of(identifier)`
// ("History pin does not refer to an existing history" when it is not there).
template <class PinsOf>
error::Result<CommitBase> locate_commit_base(std::string_view enclave_data_room_id_hex,
                                             std::string_view history_pin_hex, PinsOf&& pins_of);

// A commit adds the node `node_id`: refused when the node is there already, as a merge conflict
// when the commit builds on an older state.
error::Result<void> check_node_is_new(std::string_view node_id, bool already_present, bool builds_on_latest);

namespace detail {
error::Result<CommitBase> decode_commit_base(std::string_view enclave_data_room_id_hex,
                                             std::string_view history_pin_hex);
bool names_a_state(CommitBase& base, const std::vector<std::string>& pins);
}  // namespace detail

// The commits of a room in the order they were applied, oldest first. Entries are added with
// `append` (the history keeps the running pin state over them) and never changed in place.
template <class Commit>
struct CommitHistory {
    std::vector<CommitHistoryEntry<Commit>> entries;

    // Every pin of the room: SHA-256 of the identifier, then the pin of each entry, oldest first.
    std::vector<std::string> all_pins(std::string_view data_room_id) const {
        std::vector<std::string> pins;
        pins.reserve(entries.size() + 1);
        pins.push_back(shared::generate_history_pin(data_room_id, {}));
        for (const auto& entry : entries) pins.push_back(entry.metadata.history_pin);
        return pins;
    }

    // Looks the pin up among those of all_pins, in the same order, without copying them: the
    // pin of the initial configuration is kept from the running state when it is of the same room.
    error::Result<CommitBase> locate(std::string_view enclave_data_room_id_hex,
                                     std::string_view history_pin_hex) const {
        auto base = detail::decode_commit_base(enclave_data_room_id_hex, history_pin_hex);
        if (!base) return base;
        if (!names_a_state(*base)) return error::fail("History pin does not refer to an existing history");
        return base;
    }

    // The pin of the state after every entry and then `next`. For the room the entries were
    // appended under, it costs the digest of `next` alone.
    std::string pin_after(std::string_view data_room_id,
                          const proto::data_room::ConfigurationCommit& next) const {
        if (running_ && running_->count == entries.size() && running_->data_room_id == data_room_id) {
            shared::HistoryPinBuilder builder = running_->builder;
            builder.add(next);
            return builder.pin();
        }
        shared::HistoryPinBuilder builder(data_room_id);
        for (const auto& entry : entries) builder.add(entry.configuration_commit);
        builder.add(next);
        return builder.pin();
    }

    // Appends an entry and carries the running pin state over its commit, for the room that
    // commit names.
    void append(Commit commit, proto::data_room::ConfigurationCommit configuration_commit,
                DataScienceCommitMergeMetadata metadata) {
        running_for(configuration_commit.data_room_id).builder.add(configuration_commit);
        ++running_->count;
        entries.push_back({std::move(commit), std::move(configuration_commit), std::move(metadata)});
    }

    // Appends an entry whose pin is that of the state after it (what pin_after gives for the
    // room its commit names), hashing the commit once; returns that pin.
    const std::string& append_pinned(Commit commit, proto::data_room::ConfigurationCommit configuration_commit,
                                     ParticipantMap participants) {
        running_for(configuration_commit.data_room_id).builder.add(configuration_commit);
        return push_pinned(std::move(commit), std::move(configuration_commit), std::move(participants));
    }

    // The same for a caller that has encoded the commit: `plain_encoding` is its plain encoding,
    // hashed as it is.
    const std::string& append_pinned(Commit commit, proto::data_room::ConfigurationCommit configuration_commit,
                                     ParticipantMap participants, std::string_view plain_encoding) {
        running_for(configuration_commit.data_room_id).builder.add_encoded(plain_encoding);
        return push_pinned(std::move(commit), std::move(configuration_commit), std::move(participants));
    }

    // The participant `user` in the state after the first `count` entries: as the last of them
    // that changed it left it, else as in `initial` (the room's configuration); none when the user
    // is in neither.
    const Participant* participant_after(std::size_t count, const std::string& user,
                                         const ParticipantMap& initial) const {
        for (std::size_t i = count; i > 0; --i) {
            const auto& changed = entries[i - 1].metadata.participants;
            if (const auto found = changed.find(user); found != changed.end()) return &found->second;
        }
        const auto found = initial.find(user);
        return found == initial.end() ? nullptr : &found->second;
    }

    // Histories are equal when their entries are; the running state follows from those.
    friend bool operator==(const CommitHistory& a, const CommitHistory& b) { return a.entries == b.entries; }

private:
    // The pin state over `data_room_id` and the commits of the first `count` entries, and the
    // pin of the room's initial configuration.
    struct RunningPin {
        std::string data_room_id;
        std::size_t count = 0;
        shared::HistoryPinBuilder builder;
        std::string initial_pin;
    };

    // Appends the entry whose commit the running state has just taken in, with the pin after it.
    const std::string& push_pinned(Commit commit, proto::data_room::ConfigurationCommit configuration_commit,
                                   ParticipantMap participants) {
        ++running_->count;
        entries.push_back({std::move(commit), std::move(configuration_commit),
                           {std::move(participants), running_->builder.pin()}});
        return entries.back().metadata.history_pin;
    }

    // The running state over every entry for `data_room_id`, started afresh when it is not that.
    RunningPin& running_for(const std::string& data_room_id) {
        if (!running_ || running_->count != entries.size() || running_->data_room_id != data_room_id) {
            shared::HistoryPinBuilder builder(data_room_id);
            std::string initial_pin = builder.pin();
            running_.emplace(RunningPin{data_room_id, 0, std::move(builder), std::move(initial_pin)});
            for (const auto& entry : entries) running_->builder.add(entry.configuration_commit);
            running_->count = entries.size();
        }
        return *running_;
    }

    // Whether `base` names the initial configuration or an entry's state, and whether that state
    // is the newest; as detail::names_a_state over all_pins.
    bool names_a_state(CommitBase& base) const {
        if (base.history_pin.size() != shared::history_pin_size) return false;
        const bool same_room = running_ && running_->data_room_id == base.data_room_id;
        if ((same_room ? running_->initial_pin : shared::generate_history_pin(base.data_room_id, {})) ==
            base.history_pin) {
            base.is_latest = entries.empty();
            return true;
        }
        // The newest state first, which most commits build on, so that a long history of such
        // commits is not searched from its start for each of them. The order changes nothing
        // found: the pins of different states hash different numbers of commit digests.
        if (!entries.empty() && entries.back().metadata.history_pin == base.history_pin) {
            base.is_latest = true;
            return true;
        }
        for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
            if (entries[i].metadata.history_pin == base.history_pin) {
                base.is_latest = false;
                return true;
            }
        }
        return false;
    }

    std::optional<RunningPin> running_;
};

template <class PinsOf>
error::Result<CommitBase> locate_commit_base(std::string_view enclave_data_room_id_hex,
                                             std::string_view history_pin_hex, PinsOf&& pins_of) {
    auto base = detail::decode_commit_base(enclave_data_room_id_hex, history_pin_hex);
    if (!base) return base;
    if (!detail::names_a_state(*base, pins_of(std::string_view(base->data_room_id)))) {
        return error::fail("History pin does not refer to an existing history");
    }
    return base;
}

}  // namespace vob::data_science::shared
