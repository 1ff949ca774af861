/*
 * Exercises the data-science room and commit operations through the fixtures. A room compiles to a
 * length-prefixed DataRoom, one length-prefixed commit per commit, normalised high-level JSON and
 * a commit context holding the state after the last commit. Verify takes those stored parts,
 * recompiles them, and checks decoding, parsing and comparison in a fixed order. Commit
 * compilation starts from a room's context and hands out a successor context for the next commit.
 * Upgrades step a room one version at a time through a version list. Helpers turn results into
 * values or failure text so that each case compares plain strings.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.hpp"
#include "support/versions.hpp"
#include "vob/proto/codec.hpp"

namespace {

using namespace fixtures;
namespace history = ds::shared;

// Unwraps a result. When there is none, it records the message as a test failure and throws, and
// the throw ends the current test before an empty value is used.
template <class T>
T value_of(vob::error::Result<T> result) {
    if (!result) {
        ADD_FAILURE() << result.error().message;
        throw std::runtime_error("no value");
    }
    return std::move(*result);
}

template <class T>
std::string failure_of(const vob::error::Result<T>& result) {
    // Gives "(succeeded)" on success, so an unexpected success shows up as a mismatch against the
    // expected message.
    return result ? "(succeeded)" : result.error().message;
}

template <class T>
std::string failure_of(const vob::error::VerifyResult<T>& result) {
    // Verify errors come as VerifyResult and are turned into text by display() rather than by a
    // message field.
    return result ? "(succeeded)" : result.error().display();
}

pb::ConfigurationCommit decoded_commit(const std::string& bytes) {
    // When decoding fails, the failure is recorded and an empty commit is returned, so later
    // comparisons fail instead of dereferencing nothing.
    auto commit = pb::decode_configuration_commit(bytes);
    EXPECT_TRUE(commit.has_value());
    return commit ? *commit : pb::ConfigurationCommit{};
}

// A room of version `tag` with nodes a and b and commits adding c then d, each on the last state.
std::string interactive_room(std::string_view tag) {
    // The pin for the empty history, which the first commit must carry.
    const std::string p0 = initial_pin_hex();
    pb::ConfigurationCommit first{.id = "c1", .name = "commit c1", .data_room_id = room_id,
                                  .data_room_history_pin = std::string(history::generate_history_pin(room_id, {})),
                                  .modifications = {{pb::AddModification{fake::node_element("c")}}}};
    // The pin of the history after the first commit, which the second commit carries so that it
    // applies on top of c1.
    const std::string p1 = hex(history::generate_history_pin(room_id, {&first, 1}));
    return room_json(tag, R"(["a","b"])",
                     "[" + commit_record("c1", p0, "c") + "," + commit_record("c2", p1, "d") + "]");
}

TEST(RoomCompile, StaticRoomGivesItsDataRoomNoCommitsAndAContextOfItsVersion) {
    // Whitespace in the caller's text does not reach the high-level form.
    const std::string text = " { \"v15\" : {\"nodes\":[\"a\"], \"id\":\"0102\",\"name\":\"room\",\"commits\":[]} } ";
    // The text is read as a Room, so its whitespace is gone before compilation and high_level
    // comes out in canonical form.
    auto out = value_of(ds::data_room::compile(read<Room>(text)));

    auto data_room = pb::decode_data_room(out.data_room);
    ASSERT_TRUE(data_room.has_value());
    EXPECT_EQ(data_room->id, "room");
    ASSERT_TRUE(data_room->initial_configuration.has_value());
    EXPECT_EQ(data_room->initial_configuration->elements, std::vector{fake::node_element("a")});
    // The stored DataRoom is exactly the length-prefixed encoding of what it decodes to, with no
    // extra bytes.
    EXPECT_EQ(out.data_room, vob::proto::encode_length_prefixed(*data_room));
    EXPECT_TRUE(out.commits.empty());
    EXPECT_EQ(out.high_level, room_json("v15"));
    // Versions holds v9, v15 and v16, so context alternative 1 belongs to version 15 and
    // alternative 2 to version 16.
    ASSERT_EQ(ds::version_of(out.commit_context), 15u);
    EXPECT_TRUE(std::get<1>(out.commit_context).history.entries.empty());
}

TEST(RoomCompile, InteractiveRoomGivesOneEncodedCommitPerCommitInOrder) {
    auto out = value_of(ds::data_room::compile(read<Room>(interactive_room("v16"))));
    ASSERT_EQ(out.commits.size(), 2u);
    const auto first = decoded_commit(out.commits[0]);
    const auto second = decoded_commit(out.commits[1]);
    EXPECT_EQ(first.id, "c1");
    EXPECT_EQ(second.id, "c2");
    EXPECT_EQ(out.commits[0], vob::proto::encode_length_prefixed(first));
    // The context holds the state after the last commit.
    const auto& context = std::get<2>(out.commit_context);
    // Both commits are in the history, in compile order.
    ASSERT_EQ(context.history.entries.size(), 2u);
    EXPECT_EQ(context.history.entries[1].configuration_commit, second);
    EXPECT_EQ(context.nodes, (std::set<std::string>{"a", "b", "c", "d"}));
}

TEST(RoomCompile, VersionErrorsComeBackUnchanged) {
    // Node and pin errors from the version pass through unchanged. "0g" fails at its second
    // character.
    EXPECT_EQ(failure_of(ds::data_room::compile(read<Room>(room_json("v16", R"(["a","broken"])")))),
              "Cannot compile node broken");
    const std::string bad_pin = room_json("v9", R"(["a"])", "[" + commit_record("c1", "0g", "c") + "]");
    EXPECT_EQ(failure_of(ds::data_room::compile(read<Room>(bad_pin))),
              "Failed to decode history_pin: Invalid character 'g' at position 1");
}

// A compiled room's three stored parts, as the verify operation takes them.
struct Stored {
    std::string data_room;
    std::vector<std::string> commits;
    std::string high_level;
};

// Compiles the room and keeps only the three parts that verify takes.
Stored compiled(const std::string& room) {
    auto out = value_of(ds::data_room::compile(read<Room>(room)));
    return {out.data_room, out.commits, out.high_level};
}

TEST(RoomVerify, WhatACompileGaveVerifiesToTheSameRoom) {
    for (const std::string& room : {room_json("v15"), interactive_room("v16")}) {
        Stored stored = compiled(room);
        auto verified = ds::data_room::verify<Versions>(stored.data_room, stored.commits, stored.high_level);
        ASSERT_TRUE(verified.has_value()) << verified.error().display();
        // Verification returns the room read from the high-level JSON, and it writes back to the
        // same text.
        EXPECT_EQ(json::to_text(*verified), stored.high_level);
        // Decoding passes over bytes after a length-delimited message; verification refuses them.
        stored.data_room += "\x01\x02";
        for (auto& commit : stored.commits) commit += "\x07";
        EXPECT_EQ(failure_of(ds::data_room::verify<Versions>(stored.data_room, stored.commits, stored.high_level)),
                  "Stored DataRoom differs from the recompiled one: 2 bytes follow it");
    }
}

TEST(RoomVerify, DifferentCommitListsAreMismatches) {
    const Stored stored = compiled(interactive_room("v16"));
    // A missing, duplicated, reordered or absent commit list is each a mismatch. Commits are
    // compared as a whole ordered list.
    const std::vector<std::vector<std::string>> wrong_lists = {
        {stored.commits[0]},
        {stored.commits[0], stored.commits[1], stored.commits[1]},
        {stored.commits[1], stored.commits[0]},
        {},
    };
    for (const auto& commits : wrong_lists) {
        const auto message = failure_of(ds::data_room::verify<Versions>(stored.data_room, commits, stored.high_level));
        EXPECT_TRUE(message.starts_with("Expected: (DataRoom { id: \"room\"")) << message;
        EXPECT_NE(message.find(" but got: (DataRoom { id: \"room\""), std::string::npos) << message;
    }
    // The mismatch text shows the stored pair, then the recompiled one, in their debug forms.
    const Stored plain = compiled(room_json("v16"));
    // A commit list from another room against a room with no commits shows exactly one commit on
    // the expected side and none on the recompiled side.
    const auto message = failure_of(ds::data_room::verify<Versions>(plain.data_room, {stored.commits[0]}, plain.high_level));
    const auto room = decoded_commit(stored.commits[0]);
    const auto data_room = *pb::decode_data_room(plain.data_room);
    EXPECT_EQ(message, "Expected: " + vob::proto::debug_text(data_room, std::vector{room}) +
                           " but got: " + vob::proto::debug_text(data_room, std::vector<pb::ConfigurationCommit>{}));
}

TEST(RoomVerify, FailuresInStepOrder) {
    const Stored good = compiled(interactive_room("v16"));
    const std::string bad_commit = "\x05\x0a";  // a length past the end
    struct Case {
        std::string data_room;
        std::vector<std::string> commits;
        std::string high_level;
        std::string starts;
    };
    // The cases follow verify's steps: the DataRoom is decoded first, then each commit in order,
    // then the JSON is parsed, and then the room is recompiled. Each case breaks an early step and
    // also a later one, and only the earlier step's error must appear.
    const Case cases[] = {
        // The DataRoom first, even when the JSON is bad too.
        {"", good.commits, "", "failed to decode DataRoom: DecodeError { description: "},
        // The first bad commit in order, even when a later one is bad too.
        {good.data_room, {good.commits[0], bad_commit, ""}, good.high_level,
         "failed to decode ConfigurationCommit: DecodeError { description: \"buffer underflow\""},
        {good.data_room, good.commits, "", R"(Failed to decode input: Error("EOF while parsing a value", line: 1, column: 0))"},
        {good.data_room, good.commits, good.high_level + "x",
         R"(Failed to decode input: Error("trailing characters", line: 1, column: )"},
        {good.data_room, good.commits, R"({"v3":{}})",
         R"(Failed to decode input: Error("unknown variant `v3`, expected one of `v9`, `v15`, `v16`", line: 1, column: )"},
        // A room that no longer compiles.
        {good.data_room, {}, room_json("v16", R"(["broken"])"), "encoding to encoded type failed: Cannot compile node broken"},
    };
    for (const auto& c : cases) {
        const auto message = failure_of(ds::data_room::verify<Versions>(c.data_room, c.commits, c.high_level));
        // Only the start of each message is checked, since decoder details and column numbers
        // follow.
        EXPECT_TRUE(message.starts_with(c.starts)) << message;
    }
}

TEST(RoomVerify, TheHighLevelVersionVerifies) {
    // Compiled as version 16, verified as version 15: both compile alike, so the check passes and
    // the version-15 room comes back.
    const Stored stored = compiled(room_json("v16"));
    auto verified = ds::data_room::verify<Versions>(stored.data_room, {}, room_json("v15"));
    ASSERT_TRUE(verified.has_value());
    // The version-15 room itself comes back, not the version-16 room it was compiled from.
    EXPECT_EQ(ds::version_of(*verified), 15u);
}

TEST(Upgrade, StepsOneVersionAtATimeToTheLatest) {
    // The family's three latest numbers: an upgrade ends at the latest version the build holds.
    constexpr unsigned latest = ds::latest_version;
    using List = ds::VersionList<fake::FakeVersion<latest - 2>, fake::FakeVersion<latest - 1>, fake::FakeVersion<latest>>;
    using R = ds::data_room::BasicDataScienceDataRoom<List>;
    using vob::test_versions::tag;
    const std::string commits = "[" + commit_record("c1", initial_pin_hex(), "c") + "]";
    // Each fake upgrade step appends "+N" to the room name. If latest were 16, a v14 room "room"
    // would become "room+15+16" under the v16 tag, with its nodes and commits unchanged.
    const std::string upgraded = R"({")" + tag(latest) + R"(":{"id":"0102","name":"room)";
    const std::string rest = R"(","nodes":["a"],"commits":)" + commits + "}}";
    struct Case {
        std::string input;
        std::string upgraded;
    };
    const Case cases[] = {
        {room_json(tag(latest), R"(["a"])", commits), room_json(tag(latest), R"(["a"])", commits)},
        {room_json(tag(latest - 1), R"(["a"])", commits), upgraded + "+" + std::to_string(latest) + rest},
        {room_json(tag(latest - 2), R"(["a"])", commits),
         upgraded + "+" + std::to_string(latest - 1) + "+" + std::to_string(latest) + rest},
    };
    for (const auto& c : cases) {
        // A room already at the latest version is returned unchanged.
        auto upgraded = value_of(ds::data_room::upgrade_to_latest(read<R>(c.input)));
        EXPECT_EQ(json::to_text(upgraded), c.upgraded);
        // Upgrading again changes nothing.
        EXPECT_EQ(json::to_text(value_of(ds::data_room::upgrade_to_latest(std::move(upgraded)))), c.upgraded);
    }
}

TEST(Upgrade, ARoomWhoseNextVersionIsNotBuiltCannotBeUpgradedYet) {
    // v9 is the oldest built version, and v10 is not in Versions, so the first step fails.
    EXPECT_EQ(failure_of(ds::data_room::upgrade_to_latest(read<Room>(room_json("v9")))),
              "Data-science rooms of version v9 cannot be upgraded yet: version v10 is not built");
    using Old = ds::VersionList<fake::FakeVersion<12>, fake::FakeVersion<13>>;
    using R = ds::data_room::BasicDataScienceDataRoom<Old>;
    // With a list ending at v13, a v12 room fails with a message naming v13 and v14, not v12.
    EXPECT_EQ(failure_of(ds::data_room::upgrade_to_latest(read<R>(room_json("v12")))),
              "Data-science rooms of version v13 cannot be upgraded yet: version v14 is not built");
}

// The context left by compiling a static version-16 room.
Context room_context() {
    // A static room, so the context's history is empty.
    return value_of(ds::data_room::compile(read<Room>(room_json("v16", R"(["a"])")))).commit_context;
}

TEST(CommitCompile, UsesACopyOfTheContextAndHandsOutItsSuccessor) {
    const Context context = room_context();
    const Context before = context;
    const std::string input = commit_json("v16", "c1", initial_pin_hex(), "n");
    // The context is passed as a const object and stays equal to its copy. The new state is
    // returned only in out.commit_context.
    auto out = value_of(ds::commit::compile(read<Commit>(input), context));
    EXPECT_EQ(context, before);
    EXPECT_EQ(std::get<2>(context).history.entries.size(), 0u);
    // The successor holds exactly the one compiled commit.
    EXPECT_EQ(std::get<2>(out.commit_context).history.entries.size(), 1u);
    EXPECT_EQ(out.high_level, input);

    const auto commit = decoded_commit(out.commit);
    EXPECT_EQ(commit.id, "c1");
    EXPECT_EQ(commit.data_room_id, room_id);
    EXPECT_EQ(hex(commit.data_room_history_pin), initial_pin_hex());
    EXPECT_EQ(out.commit, vob::proto::encode_length_prefixed(commit));

    // The same context compiles the same commit again, and another one besides.
    auto again = value_of(ds::commit::compile(read<Commit>(input), context));
    EXPECT_EQ(again.commit, out.commit);
    auto other = value_of(ds::commit::compile(read<Commit>(commit_json("v16", "c2", initial_pin_hex(), "m")), context));
    EXPECT_EQ(decoded_commit(other.commit).id, "c2");

    // The successor names the new state: a commit on it is accepted, one repeating the node is not.
    const std::string next_pin = hex(std::get<2>(out.commit_context).history.entries[0].metadata.history_pin);
    auto next = value_of(ds::commit::compile(read<Commit>(commit_json("v16", "c2", next_pin, "m")), out.commit_context));
    EXPECT_EQ(hex(decoded_commit(next.commit).data_room_history_pin), next_pin);
    // Node n already exists in the successor's state, so adding it again is refused.
    EXPECT_EQ(failure_of(ds::commit::compile(read<Commit>(commit_json("v16", "c2", next_pin, "n")), out.commit_context)),
              "Node with id n already exists");
}

TEST(CommitCompile, CommitAndContextMustBeOfOneVersion) {
    auto v15_context = value_of(ds::data_room::compile(read<Room>(room_json("v15")))).commit_context;
    // A version-16 commit cannot use a version-15 context.
    EXPECT_EQ(failure_of(ds::commit::compile(read<Commit>(commit_json("v16", "c", initial_pin_hex(), "n")), v15_context)),
              "Incompatible compile context");
    // The bad pin "0g" is never reported, so the version check comes before the pin is decoded.
    EXPECT_EQ(failure_of(ds::commit::compile(read<Commit>(commit_json("v15", "c", "0g", "n")), room_context())),
              "Incompatible compile context");
}

TEST(CommitVerify, AgainstTheContextTheCommitWasCompiledWith) {
    const Context context = room_context();
    auto out = value_of(ds::commit::compile(read<Commit>(commit_json("v16", "c1", initial_pin_hex(), "n")), context));

    // Verifying against the same context that compiled the commit gives back the commit's
    // high-level JSON.
    auto verified = ds::commit::verify(out.commit, out.high_level, context);
    ASSERT_TRUE(verified.has_value()) << verified.error().display();
    EXPECT_EQ(json::to_text(*verified), out.high_level);
    // One trailing byte after the length-delimited commit is refused, and the message counts it.
    EXPECT_EQ(failure_of(ds::commit::verify(out.commit + "\x01", out.high_level, context)),
              "Stored ConfigurationCommit differs from the recompiled one: 1 byte follows it");

    // Against the successor the commit builds on an older state that lacks its node.
    EXPECT_EQ(failure_of(ds::commit::verify(out.commit, out.high_level, out.commit_context)),
              "encoding to encoded type failed: Merge conflict: Trying to add node that was added previously");
    // Another commit's JSON does not give the stored commit.
    const auto message = failure_of(
        ds::commit::verify(out.commit, commit_json("v16", "c9", initial_pin_hex(), "n"), context));
    const auto stored = decoded_commit(out.commit);
    // The recompiled commit differs only in id and name. The name is "commit " followed by the id,
    // as for c1.
    auto other = stored;
    other.id = "c9";
    other.name = "commit c9";
    EXPECT_EQ(message, "Expected: " + vob::proto::debug_text(stored) + " but got: " + vob::proto::debug_text(other));
}

TEST(CommitVerify, FailuresInStepOrder) {
    const Context context = room_context();
    auto out = value_of(ds::commit::compile(read<Commit>(commit_json("v16", "c1", initial_pin_hex(), "n")), context));
    // Same commit in version 15, which the version-16 context refuses.
    const std::string v15 = commit_json("v15", "c1", initial_pin_hex(), "n");
    // The plain encoding read as length-delimited: its first byte is taken as the length.
    const std::string unprefixed = vob::proto::encode_message(decoded_commit(out.commit));
    struct Case {
        std::string low_level;
        std::string high_level;
        std::string starts;
    };
    // The low-level commit is decoded before the JSON header is parsed, and the header is parsed
    // before versions are compared. That is why an empty commit fails first even when the JSON is
    // "[]", and why a v15 header reaches the version check only when the commit decodes.
    const Case cases[] = {
        {"", out.high_level, "failed to decode ConfigurationCommit: DecodeError { description: "},
        {"", "[]", "failed to decode ConfigurationCommit: "},
        {out.commit, "[]", R"(Failed to decode input header: Error("expected value", line: 1, column: 1))"},
        {out.commit, R"("v16")",
         R"(Failed to decode input header: Error("invalid type: unit variant, expected newtype variant", line: 0, column: 0))"},
        {out.commit, v15, "Incompatible commit version"},
        {unprefixed, out.high_level, "failed to decode ConfigurationCommit: "},
    };
    for (const auto& c : cases) {
        const auto message = failure_of(ds::commit::verify(c.low_level, c.high_level, context));
        EXPECT_TRUE(message.starts_with(c.starts)) << message;
    }
}

}  // namespace
