// Small steps that the room, commit and node compilers and the upgrades of the data-science
// versions share: each turns a list of room records into the list or map a later step needs.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/shared/history.hpp"
#include "vob/data_science/shared/records/leaf_sqlite_post.hpp"
#include "vob/data_science/shared/records/participants.hpp"
#include "vob/data_science/shared/records/scripting.hpp"
#include "vob/data_science/shared/records/synthetic.hpp"
#include "vob/data_science/shared/sql_worker.hpp"
#include "vob/models/validation_config.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/dataset_sink_worker.hpp"
#include "vob/proto/messages/synth_data_worker.hpp"

namespace vob::data_science::shared {

namespace detail {

// Puts `record` under `key` into `map`, unless the key is there already: an equal record there
// keeps its place and the one given is dropped (left as it is, even when given as an rvalue); a
// different one fails the call with `refusal(key)`, since one of the two would be lost. Returns
// the record in the map.
template <class Record, class Given, class Refusal>
error::Result<const Record*> insert_by_key(std::map<std::string, Record>& map, std::string key, Given&& record,
                                           Refusal refusal) {
    // try_emplace leaves `record` alone when the key is there already.
    const auto [at, inserted] = map.try_emplace(std::move(key), std::forward<Given>(record));
    if (!inserted && !(at->second == record)) return error::fail(refusal(at->first));
    return &at->second;
}

// Records by `key(record)`, as insert_by_key puts them.
template <class Record, class Key, class Refusal>
error::Result<std::map<std::string, Record>> map_by_key(const std::vector<Record>& records, Key key,
                                                        Refusal refusal) {
    std::map<std::string, Record> map;
    for (const auto& record : records) {
        if (auto inserted = insert_by_key(map, key(record), record, refusal); !inserted) {
            return std::unexpected(std::move(inserted.error()));
        }
    }
    return map;
}

}  // namespace detail

// The room's participants by user. The same user listed twice with different permissions is
// refused: one of the two lists of roles would be dropped.
error::Result<ParticipantMap> build_participant_map(const std::vector<Participant>& participants);

// The nodes of a room by id (nodes with `id`), into `map`. The same id given to two different
// nodes is refused: one of the two nodes would be dropped. The map takes the nodes over instead
// of copying them: each node is moved into it, and `nodes` is left holding moved-from nodes.
// `order` receives, for each node of `nodes` in order, the node of the map under its id (a node
// repeated with equal contents stays where it is, and both places name the one in the map), so
// that the nodes can still be read in the order they were given. On failure the map is partly
// built and `nodes` partly taken.
template <class Node>
error::Result<void> take_node_map(std::vector<Node>& nodes, std::map<std::string, Node>& map,
                                  std::vector<const Node*>& order) {
    order.reserve(order.size() + nodes.size());
    for (auto& node : nodes) {
        auto taken = detail::insert_by_key(map, node.id, std::move(node), [](const std::string& id) {
            return "Node '" + id + "' is defined more than once with different contents";
        });
        if (!taken) return std::unexpected(std::move(taken.error()));
        order.push_back(*taken);
    }
    return {};
}

// The validation rule of each column of a table leaf, in column order.
std::vector<models::validation_config::v0::ColumnValidationV0> collect_column_validations(
    const std::vector<shared::TableLeafNodeColumnV2>& columns);

// The dependencies of a SQLite node's container: each mount point's dependency, then the further
// dependencies of each resolved table mapping, in order, duplicates kept.
std::vector<std::string> collect_container_dependency_ids(
    const std::vector<proto::compute_container::MountPoint>& mount_points,
    const std::vector<ResolvedTableMapping>& mappings);

// The synthetic-data generator's column of each masked column, in column order.
std::vector<proto::synth_data::Column> construct_synth_data_columns(const std::vector<SyntheticNodeColumn>& columns);

// One SingleFile per file name, in order, none renamed.
std::vector<proto::dataset_sink::SingleFile> collect_sink_single_files(const std::vector<std::string>& names);

// A room's commits as the commits of the next version, one for one and in order, every field
// unchanged. Commit records of different types convert member by member (id, name,
// enclave_data_room_id, history_pin, kind).
template <class To, class From>
std::vector<To> upgrade_commits_in_place(std::vector<From> commits) {
    if constexpr (std::is_same_v<To, From>) {
        return commits;
    } else {
        std::vector<To> upgraded;
        upgraded.reserve(commits.size());
        for (auto& commit : commits) {
            upgraded.push_back(To{std::move(commit.id), std::move(commit.name), std::move(commit.enclave_data_room_id),
                                  std::move(commit.history_pin), std::move(commit.kind)});
        }
        return upgraded;
    }
}

}  // namespace vob::data_science::shared
