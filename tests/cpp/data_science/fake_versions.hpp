// Small stand-in versions for exercising the core: each `FakeVersion<N>` has its own room,
// commit and context types, compiles through the shared history machinery and upgrades the rooms
// of `FakeVersion<N - 1>`. Lists of them play the role of the versions a build accepts.
//
// Room JSON:   {"id":"<hex>","name":"...","nodes":["a",...],"commits":[<commit>...]}
// Commit JSON: {"id":"...","name":"...","enclaveDataRoomId":"<hex>","historyPin":"<hex>","node":"x"}
// A node named "broken" fails to compile with "Cannot compile node broken".
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vob/base/hex.hpp"
#include "vob/data_science/shared/history.hpp"
#include "vob/data_science/version.hpp"
#include "vob/json/json.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace fake {

namespace ds = vob::data_science;
namespace pb = vob::proto::data_room;
namespace json = vob::json;
using vob::error::Result;

// One version's commit; N appears only in the type, which keeps each version's commit distinct.
// The room id and history pin are hexadecimal text that compile decodes through the history.
template <unsigned N>
struct Commit {
    std::string id;
    std::string name;
    std::string enclave_data_room_id;
    std::string history_pin;
    std::string node;
    friend bool operator==(const Commit&, const Commit&) = default;
};

// Every key is required, so a commit record missing any of these five fails to read.
template <unsigned N>
constexpr auto describe(json::For<Commit<N>>) {
    using T = Commit<N>;
    return json::record<T>("Commit", json::required("id", &T::id), json::required("name", &T::name),
                           json::required("enclaveDataRoomId", &T::enclave_data_room_id),
                           json::required("historyPin", &T::history_pin), json::required("node", &T::node));
}

template <unsigned N>
struct Room {
    std::string id;  // hexadecimal
    std::string name;
    // The nodes go into the initial configuration, and the commits are compiled after them, in
    // order.
    std::vector<std::string> nodes;
    std::vector<Commit<N>> commits;
    friend bool operator==(const Room&, const Room&) = default;
};

template <unsigned N>
constexpr auto describe(json::For<Room<N>>) {
    using T = Room<N>;
    return json::record<T>("Room", json::required("id", &T::id), json::required("name", &T::name),
                           json::required("nodes", &T::nodes), json::required("commits", &T::commits));
}

// nodes holds every node added so far, by the room or by any commit. history holds each compiled
// commit with the pin of the state after it.
template <unsigned N>
struct Context {
    std::set<std::string> nodes;
    vob::data_science::shared::CommitHistory<Commit<N>> history;
    friend bool operator==(const Context&, const Context&) = default;
};

// A required leaf whose element id and node name are both the node's name.
inline pb::ConfigurationElement node_element(const std::string& node) {
    return {node, pb::ComputeNode{.node_name = node, .node = pb::ComputeNodeLeaf{.is_required = true}}};
}

// Shaped to satisfy ds::Version, as the static_assert below checks: a version number, three types,
// two compile overloads and upgrade.
template <unsigned N>
struct FakeVersion {
    static constexpr unsigned number = N;
    using Room = fake::Room<N>;
    using Commit = fake::Commit<N>;
    using Context = fake::Context<N>;

    // Steps run in order: locate the base state, refuse a node already present, build the
    // configuration commit, compute the next pin, then record the node and the entry. Every error
    // returns before the context is touched.
    static Result<ds::CompiledCommit<FakeVersion>> compile(Commit commit, Context context) {
        // Fails when either hex string does not decode or the pin names no state of that room.
        // is_latest tells whether the base is the newest state.
        auto base = context.history.locate(commit.enclave_data_room_id, commit.history_pin);
        if (!base) return std::unexpected(base.error());
        // context.nodes includes nodes added by commits after the base. Adding one of those on an
        // older base therefore gives the merge-conflict error, not the already-exists one.
        if (auto fresh = vob::data_science::shared::check_node_is_new(commit.node, context.nodes.contains(commit.node),
                                                                     base->is_latest);
            !fresh) {
            return std::unexpected(fresh.error());
        }
        if (commit.node == "broken") return vob::error::fail("Cannot compile node broken");
        pb::ConfigurationCommit compiled{
            .id = commit.id,
            .name = commit.name,
            .data_room_id = base->data_room_id,
            .data_room_history_pin = base->history_pin,
            .modifications = {{pb::AddModification{node_element(commit.node)}}},
        };
        // Computed before append, this is the pin over every existing entry followed by this
        // commit, stored as the new entry's pin.
        std::string pin = context.history.pin_after(base->data_room_id, compiled);
        context.nodes.insert(commit.node);
        context.history.append(commit, compiled, {{}, std::move(pin)});
        return ds::CompiledCommit<FakeVersion>{std::move(commit), std::move(compiled), std::move(context)};
    }

    static Result<ds::CompiledRoom<FakeVersion>> compile(Room room) {
        // The data room's id is taken from the room's name; the hexadecimal id is not used here.
        pb::DataRoom data_room{.id = room.name, .initial_configuration = pb::DataRoomConfiguration{}};
        Context context;
        for (const auto& node : room.nodes) {
            // A broken node fails the whole room before any commit is compiled.
            if (node == "broken") return vob::error::fail("Cannot compile node broken");
            data_room.initial_configuration->elements.push_back(node_element(node));
            context.nodes.insert(node);
        }
        for (const auto& commit : room.commits) {
            // The context is moved in and taken back from each result, so each commit builds on
            // the state the previous one left. The first failing commit's error ends the room.
            auto compiled = compile(commit, std::move(context));
            if (!compiled) return std::unexpected(compiled.error());
            context = std::move(compiled->context);
        }
        return ds::CompiledRoom<FakeVersion>{std::move(data_room), std::move(context)};
    }

    // The previous version's room in this version: the name gains this version's number, commits
    // carried over.
    static Room upgrade(fake::Room<N - 1> room) {
        Room next{room.id, room.name + "+" + std::to_string(N), room.nodes, {}};
        for (auto& commit : room.commits) {
            // Fields are copied one by one because the previous version's commit is a distinct
            // type.
            next.commits.push_back({commit.id, commit.name, commit.enclave_data_room_id, commit.history_pin, commit.node});
        }
        return next;
    }
};

// Compile-time check that the template meets the version concept the core requires.
static_assert(ds::Version<FakeVersion<16>>);

}  // namespace fake
