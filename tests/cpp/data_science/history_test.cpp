#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_versions.hpp"
#include "fixtures.hpp"
#include "vob/data_science/shared/history.hpp"
#include "vob/data_science/shared/history_pin.hpp"
#include "vob/proto/codec.hpp"

namespace {

using namespace fixtures;
using ds::shared::CommitBase;
using ds::shared::CommitHistory;
using ds::shared::generate_history_pin;

std::string bytes(std::string_view hex_text) { return *vob::base::decode_hex(hex_text); }

// A chain of three commits on the room 0102: c1 and c2 each on the newest state, c3 on the
// initial one. The encodings and pins below were computed with an independent SHA-256 (Python's
// hashlib) over hand-written protobuf bytes.
const std::string P0 = "a12871fee210fb8619291eaea194581cbd2531e4b23759d225f6806923f63222";
const std::string P1 = "ae0a4c3f6b02c88b949e15e7ad3553a551018375b7b97e7946acf00a8a82cfee";
const std::string P2 = "fdfbf319398ccd56a86406070398cf3b78e4d43ca62537d03e17cb520dcbe163";
const std::string P3 = "81a8a6516e2c85ef368ab83bee3b55cb2caecea950cf4e66e914c461f1f12253";
const std::string C1 =
    "0a026331120566697273741a0201022220" + P0 + "2a120a100a0e0a026e3112080a026e3112020801";
const std::string C2 =
    "0a02633212067365636f6e641a0201022220" + P1 + "2a120a100a0e0a026e3212080a026e3212020801";
const std::string C3 =
    "0a026333120574686972641a0201022220" + P0 + "2a120a100a0e0a026e3312080a026e3312020801";

pb::ConfigurationCommit commit(std::string id, std::string name, const std::string& pin, std::string node) {
    return {std::move(id), std::move(name), room_id, bytes(pin), {{pb::AddModification{fake::node_element(node)}}}};
}

const std::vector<pb::ConfigurationCommit> chain{
    commit("c1", "first", P0, "n1"),
    commit("c2", "second", P1, "n2"),
    commit("c3", "third", P0, "n3"),
};

TEST(HistoryPin, KnownChain) {
    EXPECT_EQ(hex(vob::proto::encode_message(chain[0])), C1);
    EXPECT_EQ(hex(vob::proto::encode_message(chain[1])), C2);
    EXPECT_EQ(hex(vob::proto::encode_message(chain[2])), C3);
    const std::string pins[] = {P0, P1, P2, P3};
    for (std::size_t n = 0; n <= chain.size(); ++n) {
        EXPECT_EQ(hex(generate_history_pin(room_id, {chain.data(), n})), pins[n]) << n << " commits";
    }
}

TEST(HistoryPin, EdgeCases) {
    // No identifier and no commits: the digest of the empty string.
    EXPECT_EQ(hex(generate_history_pin("", {})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A commit with every field empty encodes to nothing, and still changes the pin.
    const pb::ConfigurationCommit empty{};
    EXPECT_EQ(vob::proto::encode_message(empty), "");
    EXPECT_EQ(hex(generate_history_pin(room_id, {&empty, 1})),
              "76df7bb54a8f466c7e09984623dc35900dabc8be1f526865bac8676f80d7cf92");
    // The order of the commits counts.
    const std::vector<pb::ConfigurationCommit> swapped{chain[1], chain[0]};
    EXPECT_EQ(hex(generate_history_pin(room_id, swapped)),
              "8a46165d4a9eec152214c57bceebb20d5e1deb15662f934660f2efd840f8cde1");
}

// The history of the chain, each entry with the pin after it.
CommitHistory<std::string> chain_history() {
    CommitHistory<std::string> history;
    history.append("c1", chain[0], {{}, bytes(P1)});
    history.append("c2", chain[1], {{}, bytes(P2)});
    return history;
}

TEST(CommitHistory, PinsAndTheStateANewCommitBuildsOn) {
    const auto history = chain_history();
    const std::vector<std::string> pins{bytes(P0), bytes(P1), bytes(P2)};
    EXPECT_EQ(history.all_pins(room_id), pins);
    EXPECT_EQ(hex(history.pin_after(room_id, chain[2])), P3);
    EXPECT_EQ(history.locate("0102", P2), (CommitBase{room_id, bytes(P2), true}));
    EXPECT_EQ(history.locate("0102", P1), (CommitBase{room_id, bytes(P1), false}));
    EXPECT_EQ(history.locate("0102", P0), (CommitBase{room_id, bytes(P0), false}));
    // An empty history has one state, the initial one.
    EXPECT_EQ(CommitHistory<std::string>{}.locate("0102", P0), (CommitBase{room_id, bytes(P0), true}));
}

// append_pinned gives every entry the pin pin_after would, and the located states are those of
// all_pins, for the room the entries were appended under and for another room (whose initial
// state has a pin of its own).
TEST(CommitHistory, PinnedAppendsAndLocateOverThem) {
    CommitHistory<std::string> history;
    EXPECT_EQ(history.append_pinned("c1", chain[0], {}), bytes(P1));
    EXPECT_EQ(history.append_pinned("c2", chain[1], {}), bytes(P2));
    EXPECT_TRUE(history == chain_history());
    EXPECT_EQ(hex(history.pin_after(room_id, chain[2])), P3);
    const std::string other_room{"\x03", 1};
    const std::string other_initial = hex(generate_history_pin(other_room, {}));
    struct Case {
        std::string id_hex;
        std::string pin_hex;
        std::optional<CommitBase> located;
    };
    const Case cases[] = {
        {"0102", P0, CommitBase{room_id, bytes(P0), false}},
        {"0102", P1, CommitBase{room_id, bytes(P1), false}},
        {"0102", P2, CommitBase{room_id, bytes(P2), true}},
        {"03", other_initial, CommitBase{other_room, bytes(other_initial), false}},
        {"03", P2, CommitBase{other_room, bytes(P2), true}},
        {"03", P0, std::nullopt},
        {"0102", other_initial, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto located = history.locate(c.id_hex, c.pin_hex);
        if (c.located) {
            EXPECT_EQ(located, *c.located) << c.id_hex << " " << c.pin_hex;
        } else {
            ASSERT_FALSE(located) << c.id_hex << " " << c.pin_hex;
            EXPECT_EQ(located.error().message, "History pin does not refer to an existing history");
        }
    }
}

// The next pin is that of every entry's commit and then the next commit, however the entries came
// about: appended one by one, carried on by a copy, appended under another room, or pushed
// without `append`; and for the room named when asking, whichever the entries were appended under.
TEST(CommitHistory, PinAfterIsThePinOverEveryEntry) {
    const std::string other_room{"\x03", 1};
    auto under = [](const std::string& id, pb::ConfigurationCommit commit) {
        commit.data_room_id = id;
        return commit;
    };
    struct Case {
        const char* what;
        std::vector<pb::ConfigurationCommit> appended;
        std::vector<pb::ConfigurationCommit> pushed;  // after the appended ones, without `append`
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"appended", {chain[0], chain[1]}, {}},
        {"appended under two rooms", {chain[0], under(other_room, chain[1]), chain[2]}, {}},
        {"pushed", {}, {chain[0], chain[1]}},
        {"appended, then pushed", {chain[0]}, {chain[1]}},
    };
    for (const auto& c : cases) {
        CommitHistory<std::string> history;
        std::vector<pb::ConfigurationCommit> all;
        for (const auto& commit : c.appended) {
            history.append(commit.id, commit, {});
            all.push_back(commit);
        }
        for (const auto& commit : c.pushed) {
            history.entries.push_back({commit.id, commit, {}});
            all.push_back(commit);
        }
        const auto copy = history;
        for (const std::string& id : {room_id, other_room}) {
            all.push_back(chain[2]);
            EXPECT_EQ(history.pin_after(id, chain[2]), generate_history_pin(id, all)) << c.what;
            EXPECT_EQ(copy.pin_after(id, chain[2]), generate_history_pin(id, all)) << c.what;
            all.pop_back();
        }
        // The copy goes on from where it was; the original is not moved by it.
        auto grown = copy;
        grown.append("next", chain[2], {});
        all.push_back(chain[2]);
        EXPECT_EQ(grown.pin_after(room_id, chain[0]), generate_history_pin(room_id, [&] {
                      auto more = all;
                      more.push_back(chain[0]);
                      return more;
                  }())) << c.what;
        all.pop_back();
        all.push_back(chain[1]);
        EXPECT_EQ(history.pin_after(room_id, chain[1]), generate_history_pin(room_id, all)) << c.what;
        EXPECT_FALSE(grown == history) << c.what;
        EXPECT_TRUE(copy == history) << c.what;
    }
}

TEST(CommitHistory, LocateFailures) {
    const auto history = chain_history();
    struct Case {
        std::string id;
        std::string pin;
        std::string message;
    };
    const Case cases[] = {
        {"0g", P0, "Failed to decode enclave_data_room_id: Invalid character 'g' at position 1"},
        {"abc", P0, "Failed to decode enclave_data_room_id: Odd number of digits"},
        {"0102", "abc", "Failed to decode history_pin: Odd number of digits"},
        {"0102", "zz", "Failed to decode history_pin: Invalid character 'z' at position 0"},
        // A pin of another room, another state, or another width.
        {"0103", P0, "History pin does not refer to an existing history"},
        {"0102", P3, "History pin does not refer to an existing history"},
        {"0102", P2.substr(0, 62), "History pin does not refer to an existing history"},
        {"0102", "", "History pin does not refer to an existing history"},
    };
    for (const auto& c : cases) {
        auto base = history.locate(c.id, c.pin);
        ASSERT_FALSE(base.has_value()) << c.id << " " << c.pin;
        EXPECT_EQ(base.error().message, c.message);
    }
}

TEST(CommitHistory, NewNodeChecks) {
    EXPECT_TRUE(ds::shared::check_node_is_new("n", false, true).has_value());
    EXPECT_TRUE(ds::shared::check_node_is_new("n", false, false).has_value());
    EXPECT_EQ(ds::shared::check_node_is_new("n", true, true).error().message, "Node with id n already exists");
    EXPECT_EQ(ds::shared::check_node_is_new("n", true, false).error().message,
              "Merge conflict: Trying to add node that was added previously");
}

// A caller that has the commit's length-delimited encoding hashes its body: the pins are those of
// hashing the commit itself, for lengths of one and of two varint bytes and for the empty commit.
TEST(CommitHistory, PinnedAppendOfAnEncodedCommit) {
    pb::ConfigurationCommit long_name = chain[1];
    long_name.name = std::string(300, 'n');
    const std::vector<pb::ConfigurationCommit> commits{chain[0], pb::ConfigurationCommit{}, long_name, chain[2]};
    CommitHistory<std::string> hashed;
    CommitHistory<std::string> encoded;
    for (const auto& commit : commits) {
        const std::string delimited = vob::proto::encode_length_prefixed(commit);
        EXPECT_EQ(ds::shared::delimited_body(delimited), vob::proto::encode_message(commit)) << commit.id;
        EXPECT_EQ(encoded.append_pinned(commit.id, commit, {}, ds::shared::delimited_body(delimited)),
                  hashed.append_pinned(commit.id, commit, {}))
            << commit.id;
    }
    EXPECT_TRUE(encoded == hashed);
    EXPECT_EQ(encoded.pin_after(room_id, chain[1]), hashed.pin_after(room_id, chain[1]));
}

}  // namespace
