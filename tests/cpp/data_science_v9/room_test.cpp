// Participant permissions, the version 9 and 10 room compile, commits with history pins,
// verification through the core's envelopes, and the upgrade to version 10.
#include <gtest/gtest.h>

#include <optional>

#include "fixtures.hpp"
#include "vob/data_science/api.hpp"
#include "vob/data_science/node_model/permissions.hpp"
#include "vob/data_science/shared/history_pin.hpp"
#include "vob/data_science/v10/version.hpp"
#include "vob/data_science/v9/version.hpp"

namespace {

using namespace v9f;
namespace ds = vob::data_science;
using Permissions = std::vector<dr::Permission>;

// Renders each byte as two lowercase hex digits, high nibble first, so the output is twice the
// input's length: "\xc0\xff\xee" becomes "c0ffee". Reading through unsigned char keeps bytes from
// 0x80 up from shifting in sign bits.
std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// Runs the v9 permission compile for one participant against `nodes`. On success it checks that
// exactly one UserPermission element was appended, keyed "participant_" plus the email and tied to
// "authentication_method", and returns its permissions in order. On failure nothing may have been
// appended, the message goes to `error` when one is given, and an empty list comes back.
Permissions granted(std::string_view participant_json, const v9::NodeMap& nodes, std::string* error = nullptr) {
    auto participant = json::from_text<vob::data_science::shared::Participant>(participant_json);
    EXPECT_TRUE(participant.has_value());
    std::vector<dr::ConfigurationElement> elements;
    auto result = v9::add_participant_permission_configuration_elements(*participant, {}, elements, nodes);
    if (!result) {
        // Written only on failure, so a caller that reuses one string sees the message of its
        // latest failing call.
        if (error) *error = result.error().message;
        EXPECT_TRUE(elements.empty());
        return {};
    }
    EXPECT_EQ(elements.size(), 1u);
    const auto& user = vob::proto::get<dr::UserPermission>(elements.at(0).element);
    EXPECT_EQ(elements[0].id, "participant_" + user.email);
    EXPECT_EQ(user.authentication_method_id, "authentication_method");
    return user.permissions;
}

dr::Permission execute(std::string id) { return {dr::ExecuteComputePermission{std::move(id)}}; }
dr::Permission retrieve(std::string id) { return {dr::RetrieveComputeResultPermission{std::move(id)}}; }

TEST(ParticipantPermissions, RolesBecomePermissionsInOrder) {
    const auto r = room();
    // Owning the raw leaf r gives CRUD on r itself and both compute permissions on the same id.
    EXPECT_EQ(granted(R"({"user":"a@x","permissions":[{"dataOwner":{"nodeId":"r"}}]})", r.nodes),
              (Permissions{{dr::LeafCrudPermission{"r"}}, execute("r"), retrieve("r")}));
    // A table leaf t is owned through "t_leaf" plus its validation nodes. Execute precedes
    // retrieve for t_validation but follows it for the check and report nodes, and since whole
    // vectors are compared, that order is tested too.
    EXPECT_EQ(granted(R"({"user":"a@x","permissions":[{"dataOwner":{"nodeId":"t"}}]})", r.nodes),
              (Permissions{{dr::LeafCrudPermission{"t_leaf"}}, execute("t_validation"), retrieve("t_validation"),
                           retrieve("t_validation_check"), execute("t_validation_check"), retrieve("t_validation_report"),
                           execute("t_validation_report")}));
    // Roles expand in the order listed. Each analyst role grants execute then retrieve on the node
    // ids the fixtures' room derives from m and e, and manager appends the room status permission
    // last.
    EXPECT_EQ(granted(R"({"user":"a@x","permissions":[{"analyst":{"nodeId":"m"}},{"analyst":{"nodeId":"e"}},{"manager":{}}]})",
                      r.nodes),
              (Permissions{execute("m_match_filter_node"), retrieve("m_match_filter_node"), execute("e_env_create"),
                           retrieve("e_env_create"), execute("e_env_report"), retrieve("e_env_report"),
                           {dr::UpdateDataRoomStatusPermission{}}}));
    std::string error;
    granted(R"({"user":"a@x","permissions":[{"dataOwner":{"nodeId":"q"}}]})", r.nodes, &error);
    EXPECT_EQ(error, "No node found for 'q'");
    // A valid manager role before the unknown analyst node does not rescue the participant: the
    // call still fails, so no partial element is produced.
    granted(R"({"user":"a@x","permissions":[{"manager":{}},{"analyst":{"nodeId":"z"}}]})", r.nodes, &error);
    EXPECT_EQ(error, "No node found for 'z'");
}

// Hex form of the data room id. configuration writes the same text as "id" and the commits below
// carry it as enclaveDataRoomId, while compiled commits hold the three raw bytes.
constexpr std::string_view room_id_hex = "c0ffee";

// Builds a static room configuration from node and participant JSON lists. `extra` is pasted
// before the closing brace, so it must start with a comma. The two enclave specifications, driver
// then python, are what the compile emits first.
std::string configuration(std::string_view nodes, std::string_view participants, std::string_view extra = "") {
    return R"({"id":"c0ffee","title":"Room","description":"D","participants":)" + std::string(participants) +
           R"(,"nodes":)" + std::string(nodes) +
           R"(,"enableDevelopment":false,"enclaveRootCertificatePem":"PEM","enclaveSpecifications":[{"id":"driver","attestationProtoBase64":"AA==","workerProtocol":2},{"id":"python","attestationProtoBase64":"AA==","workerProtocol":3}],"enableServersideWasmValidation":false,"enableTestDatasets":false,"enablePostWorker":false,"enableSqliteWorker":false,"enableSafePythonWorkerStacktrace":false,"enableAllowEmptyFilesInValidation":false,"enableAirlock":false)" +
           std::string(extra) + "}";
}

const std::string leaves = "[" + raw_leaf("r", "R") + "," + table_leaf("t", "T") + "]";
const std::string owners = R"([{"user":"o@x","permissions":[{"dataOwner":{"nodeId":"t"}}]},{"user":"a@x","permissions":[]}])";

// Parses a room and fails the test with the readable error if it does not parse. It then returns a
// default room, so the test still runs on to its later checks.
ds::v9::Version::Room read_room(const std::string& text) {
    auto room = json::from_text<ds::v9::Version::Room>(text);
    EXPECT_TRUE(room.has_value()) << (room ? "" : room.error().display());
    return room ? *room : ds::v9::Version::Room{};
}

TEST(RoomCompile, ElementsComeInTheirOrder) {
    auto compiled = ds::v9::Version::compile(read_room(R"({"static":)" + configuration(leaves, owners) + "}"));
    ASSERT_TRUE(compiled.has_value()) << compiled.error().message;
    const auto& elements = compiled->data_room.initial_configuration->elements;
    // Only the first four and last three ids are pinned. The order is enclave specifications, then
    // node elements (t starting with "t_leaf"), and at the end the authentication method followed
    // by the participants in input order.
    const auto ids = ids_of(elements);
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4),
              (std::vector<std::string>{"driver", "python", "r", "t_leaf"}));
    EXPECT_EQ(std::vector<std::string>(ids.end() - 3, ids.end()),
              (std::vector<std::string>{"authentication_method", "participant_o@x", "participant_a@x"}));
    EXPECT_EQ(compiled->data_room.governance_protocol->policy,
              (decltype(dr::GovernanceProtocol::policy){dr::StaticDataRoomPolicy{}}));
    // Third from last is the authentication method, carrying the PEM text from
    // enclaveRootCertificatePem and no DCR secret.
    EXPECT_EQ(vob::proto::get<dr::AuthenticationMethod>(elements[elements.size() - 3].element),
              (dr::AuthenticationMethod{std::nullopt, dr::PkiPolicy{"PEM"}, std::nullopt}));
    // a@x holds no roles, so its element has exactly the basic set with both flags false.
    EXPECT_EQ(vob::proto::get<dr::UserPermission>(elements.back().element).permissions,
              ds::shared::get_basic_permissions(false, false));
    EXPECT_FALSE(compiled->context.interactive);
    EXPECT_EQ(compiled->context.nodes.size(), 2u);
}

TEST(RoomCompile, SecretsFlagsAndErrorOrder) {
    const auto compile = [](std::string_view extra, std::string_view participants = "[]") {
        return ds::v9::Version::compile(read_room(R"({"static":)" + configuration("[]", participants, extra) + "}"));
    };
    // An empty base64 secret id decodes to empty bytes and is still set as a DCR secret policy.
    // The authentication method is the last element here because there are no participants.
    auto empty = compile(R"(,"dcrSecretIdBase64":"")");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(vob::proto::get<dr::AuthenticationMethod>(empty->data_room.initial_configuration->elements.back().element).dcr_secret,
              dr::DcrSecretPolicy{""});
    // The secret is decoded before the participants are compiled.
    auto bad = compile(R"(,"dcrSecretIdBase64":"%%")", R"([{"user":"a","permissions":[{"analyst":{"nodeId":"nope"}}]}])");
    EXPECT_EQ(bad.error().message.substr(0, 32), "Failed to decode dcr secret id: ");
    // Flags that are carried but not read leave the output unchanged.
    auto flagged = ds::v9::Version::compile(read_room(R"({"static":)" + configuration("[]", "[]") + "}"));
    ASSERT_TRUE(flagged.has_value());
    std::string text = configuration("[]", "[]");
    // Exactly 21 characters are swapped for 21; the trailing space keeps the text valid JSON, so
    // only the airlock flag changes.
    text.replace(text.find(R"("enableAirlock":false)"), 21, R"("enableAirlock":true )");
    auto airlock = ds::v9::Version::compile(read_room(R"({"static":)" + text + "}"));
    EXPECT_EQ(airlock->data_room, flagged->data_room);
}

// An interactive room of version N with `commits` (JSON list).
template <class V>
typename V::Room interactive_room(std::string_view commits) {
    // Wraps the static configuration as the initial configuration of an interactive room for
    // version V, with automerge on. `commits` is inserted as raw JSON, "[]" for none.
    auto room = json::from_text<typename V::Room>(R"({"interactive":{"initialConfiguration":)" +
                                                  configuration(leaves, owners) + R"(,"commits":)" +
                                                  std::string(commits) + R"(,"enableAutomergeFeature":true}})");
    EXPECT_TRUE(room.has_value()) << (room ? "" : room.error().display());
    return *room;
}

// One add-computation commit as JSON. It targets the room id c0ffee, names the state it was built
// on by the hex `pin_hex`, and inserts `analysts` raw, so duplicates pass through unchanged.
std::string commit(std::string_view id, std::string_view pin_hex, std::string_view node, std::string_view analysts) {
    return R"({"id":")" + std::string(id) + R"(","name":"commit )" + std::string(id) + R"(","enclaveDataRoomId":")" +
           std::string(room_id_hex) + R"(","historyPin":")" + std::string(pin_hex) +
           R"(","kind":{"addComputation":{"node":)" + std::string(node) + R"(,"analysts":)" + std::string(analysts) +
           R"(,"enclaveSpecifications":[]}}})";
}

// Hex pin of the room's initial state, computed from the raw id bytes and an empty commit list.
// Commits built directly on the initial room carry it.
const std::string initial_pin = hex(vob::data_science::shared::generate_history_pin("\xc0\xff\xee", {}));
const std::string sql_node(std::string_view id) {
    return computation(id, id, "sql",
                       R"({"specificationId":"python","statement":"S","dependencies":[{"tableName":"a","nodeId":"t"}]})");
}

// Reads a commit for version V and compiles it against `context`. The context is taken by value,
// so the caller's copy stays as it was; the result carries the commit and the context after it.
template <class V>
vob::error::Result<ds::CompiledCommit<V>> compile_commit(const std::string& text, typename V::Context context) {
    auto read = json::from_text<typename V::Commit>(text);
    EXPECT_TRUE(read.has_value()) << text;
    return V::compile(*read, std::move(context));
}

TEST(Commits, AnalystsBecomeAddOrChangeModificationsRelativeToTheirPin) {
    auto room = ds::v9::Version::compile(interactive_room<ds::v9::Version>("[]"));
    ASSERT_TRUE(room.has_value()) << room.error().message;
    EXPECT_EQ(room->data_room.governance_protocol->policy,
              (decltype(dr::GovernanceProtocol::policy){dr::AffectedDataOwnersApprovePolicy{}}));
    const auto basic = ds::shared::get_basic_permissions(false, true);

    // On the latest state: a new analyst is added, an existing participant changed.
    auto first = compile_commit<ds::v9::Version>(commit("c1", initial_pin, sql_node("q1"), R"(["new@x","a@x"])"),
                                                 room->context);
    ASSERT_TRUE(first.has_value()) << first.error().message;
    const auto& modifications = first->configuration_commit.modifications;
    // Three modifications: the node itself, then one per analyst in the order listed. new@x was no
    // participant, so it is added; a@x was one, so it is changed.
    ASSERT_EQ(modifications.size(), 3u);
    EXPECT_EQ(vob::proto::get<dr::AddModification>(modifications[0].modification).element->id, "q1");
    const auto added = vob::proto::get<dr::AddModification>(modifications[1].modification).element;
    EXPECT_EQ(added->id, "participant_new@x");
    Permissions expected = basic;
    // A new analyst gets the basic set followed by execute and retrieve on the new node.
    expected.insert(expected.end(), {execute("q1"), retrieve("q1")});
    EXPECT_EQ(vob::proto::get<dr::UserPermission>(added->element).permissions, expected);
    EXPECT_EQ(vob::proto::get<dr::ChangeModification>(modifications[2].modification).element->id, "participant_a@x");
    EXPECT_EQ(first->configuration_commit.data_room_id, "\xc0\xff\xee");
    EXPECT_EQ(hex(first->configuration_commit.data_room_history_pin), initial_pin);
    // The new history entry's pin equals generate_history_pin over the room id and a one-element
    // span holding this commit. The context then lists two pins: the initial one and this one.
    const auto pin1 = first->context.history.entries.back().metadata.history_pin;
    EXPECT_EQ(pin1, vob::data_science::shared::generate_history_pin(
                        "\xc0\xff\xee", std::span(&first->configuration_commit, 1)));
    EXPECT_EQ(first->context.all_pins("\xc0\xff\xee").size(), 2u);

    // On the older (initial) state: "new@x" was no participant then, so it is added again with
    // only the new permission; "a@x" is changed relative to its entry then.
    auto older = compile_commit<ds::v9::Version>(commit("c2", initial_pin, sql_node("q2"), R"(["new@x"])"), first->context);
    // c2 names the initial pin although the context already holds c1, so it is compiled against
    // the state before c1.
    ASSERT_TRUE(older.has_value()) << older.error().message;
    const auto again = vob::proto::get<dr::AddModification>(older->configuration_commit.modifications[1].modification).element;
    expected = basic;
    expected.insert(expected.end(), {execute("q2"), retrieve("q2")});
    EXPECT_EQ(vob::proto::get<dr::UserPermission>(again->element).permissions, expected);
    EXPECT_EQ(older->context.participants.back().permissions.size(), 2u);

    // Expected errors, each compiled on the state after c1. Re-adding q1 on the initial pin
    // clashes with c1, which added it later, while on pin1 q1 already exists. Dropping two of the
    // 64 hex digits leaves a decodable 31-byte value that matches no history, and dropping one
    // leaves 63 digits, which cannot be decoded.
    const std::vector<std::pair<std::string, std::string>> failures{
        {commit("c3", initial_pin, sql_node("q1"), "[]"), "Merge conflict: Trying to add node that was added previously"},
        {commit("c3", hex(pin1), sql_node("q1"), "[]"), "Node with id q1 already exists"},
        {commit("c3", initial_pin.substr(2), sql_node("q9"), "[]"), "History pin does not refer to an existing history"},
        {commit("c3", initial_pin.substr(1), sql_node("q9"), "[]"), "Failed to decode history_pin: Odd number of digits"},
    };
    // compile_commit copies first->context each time, so every case starts from the same state
    // after c1.
    for (const auto& [text, message] : failures) {
        auto failed = compile_commit<ds::v9::Version>(text, first->context);
        ASSERT_FALSE(failed.has_value()) << text;
        EXPECT_EQ(failed.error().message, message);
    }
}

// The context holds the room's nodes and participants itself: the room it was compiled from, the
// compile's result and the text are gone (and their memory reused) when it compiles a commit that
// reads a node (t) and a participant (o@x, a@x) of the room, and the commit comes out as the room
// with that commit compiles it. The room's commits stay readable from the context it hands on.
TEST(Commits, TheContextOutlivesTheRoomItWasCompiledFrom) {
    const std::string text = commit("c1", initial_pin, sql_node("q1"), R"(["o@x","a@x"])");
    auto with_commit = ds::v9::Version::compile(interactive_room<ds::v9::Version>("[" + text + "]"));
    ASSERT_TRUE(with_commit.has_value()) << with_commit.error().message;

    // Declared outside the block so the context survives the room, its compile result and the
    // moved-to result, which all end at the closing brace.
    std::optional<ds::v9::Version::Context> context;
    {
        auto room = interactive_room<ds::v9::Version>("[]");
        auto compiled = ds::v9::Version::compile(std::move(room));
        ASSERT_TRUE(compiled.has_value()) << compiled.error().message;
        ds::CompiledRoom<ds::v9::Version> moved = std::move(*compiled);
        context = std::move(moved.context);
    }
    // Other rooms take the freed memory.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ds::v9::Version::compile(interactive_room<ds::v9::Version>("[]")));

    // Compiled from the surviving context, the commit and every part of the resulting context must
    // match the reference room that compiled the same commit itself.
    auto step = compile_commit<ds::v9::Version>(text, *context);
    ASSERT_TRUE(step.has_value()) << step.error().message;
    EXPECT_EQ(step->configuration_commit, with_commit->commits().at(0));
    EXPECT_EQ(step->context.history.entries, with_commit->context.history.entries);
    EXPECT_EQ(step->context.nodes, with_commit->context.nodes);
    EXPECT_EQ(step->context.participants, with_commit->context.participants);
    ASSERT_EQ(with_commit->commits().size(), 1u);
}

// A commit on an older state sees each participant as the last commit up to that state left it;
// commits after it, and commits that name other analysts, do not show through.
TEST(Commits, ParticipantsAtEveryStateOfTheHistory) {
    auto room = ds::v9::Version::compile(interactive_room<ds::v9::Version>("[]"));
    ASSERT_TRUE(room.has_value()) << room.error().message;
    auto context = room->context;
    // pins[k] is the hex pin of the state after k commits, so pins[0] is the initial pin and
    // pins[4] the latest.
    std::vector<std::string> pins{initial_pin};
    // q1 names a@x and new@x, q2 names a@x twice, q3 names the owner o@x, and q4 names nobody.
    // Each commit is built on the latest pin.
    const std::vector<std::pair<std::string, std::string>> steps{
        {"q1", R"(["a@x","new@x"])"}, {"q2", R"(["a@x","a@x"])"}, {"q3", R"(["o@x"])"}, {"q4", "[]"}};
    for (const auto& [node, analysts] : steps) {
        auto step = compile_commit<ds::v9::Version>(commit("c_" + node, pins.back(), sql_node(node), analysts), context);
        ASSERT_TRUE(step.has_value()) << step.error().message;
        context = std::move(step->context);
        pins.push_back(hex(context.history.entries.back().metadata.history_pin));
    }

    const std::string owner_roles = R"({"dataOwner":{"nodeId":"t"}})";
    const auto analyst = [](std::string_view node) { return R"({"analyst":{"nodeId":")" + std::string(node) + R"("}})"; };
    // One lookup: the state's index into pins, the user, and the expected roles as JSON list
    // content, where an empty string means a participant with no roles.
    struct Case {
        std::size_t state;
        std::string user;
        std::optional<std::string> roles;  // none: no participant then
    };
    // a@x holds analyst q2 twice from state 2 on, since duplicates are kept. q4 names nobody, so
    // entries at state 4 are those of state 3. new@x is absent before q1 names it, and nobody@x is
    // absent at the latest state.
    const std::vector<Case> cases{
        {0, "a@x", ""},
        {0, "new@x", std::nullopt},
        {0, "o@x", owner_roles},
        {1, "a@x", analyst("q1")},
        {1, "new@x", analyst("q1")},
        {1, "o@x", owner_roles},
        {2, "a@x", analyst("q1") + "," + analyst("q2") + "," + analyst("q2")},
        {2, "new@x", analyst("q1")},
        {3, "o@x", owner_roles + "," + analyst("q3")},
        {3, "a@x", analyst("q1") + "," + analyst("q2") + "," + analyst("q2")},
        {4, "new@x", analyst("q1")},
        {4, "o@x", owner_roles + "," + analyst("q3")},
        {4, "nobody@x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + ", " + c.user);
        // Decodes the 64 hex digits back into the 32 raw bytes the lookup takes, two digits per
        // byte in base 16, so "c0" becomes the byte 192.
        std::string pin(32, '\0');
        for (std::size_t i = 0; i < pin.size(); ++i) pin[i] = static_cast<char>(std::stoi(pins[c.state].substr(2 * i, 2), nullptr, 16));
        // The outer result fails only on a bad lookup; its inner optional is empty when the user
        // was no participant at that state.
        auto found = context.participant_at_history_pin("\xc0\xff\xee", pin, c.user);
        ASSERT_TRUE(found.has_value()) << found.error().message;
        if (!c.roles) {
            EXPECT_FALSE(found->has_value());
            continue;
        }
        auto expected = json::from_text<ds::shared::Participant>(R"({"user":")" + c.user + R"(","permissions":[)" +
                                                                 *c.roles + "]}");
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(*found, *expected);
    }

    // Built on the state after the first commit, "new@x" is changed (it was there) and keeps only
    // the permissions of that state.
    auto on_first = compile_commit<ds::v9::Version>(commit("c5", pins[1], sql_node("q5"), R"(["new@x"])"), context);
    ASSERT_TRUE(on_first.has_value()) << on_first.error().message;
    const auto& modifications = on_first->configuration_commit.modifications;
    ASSERT_EQ(modifications.size(), 2u);
    // At pins[1] new@x already had analyst q1, so it is changed rather than added. It keeps q1
    // alongside q5, while nothing from q2 to q4 shows through.
    const auto changed = vob::proto::get<dr::ChangeModification>(modifications[1].modification).element;
    EXPECT_EQ(changed->id, "participant_new@x");
    Permissions expected = ds::shared::get_basic_permissions(false, true);
    expected.insert(expected.end(), {execute("q1"), retrieve("q1"), execute("q5"), retrieve("q5")});
    EXPECT_EQ(vob::proto::get<dr::UserPermission>(changed->element).permissions, expected);
}

TEST(Versions, NineAndTenCompileAlikeAndNineUpgrades) {
    const std::string commits = "[" + commit("c1", initial_pin, sql_node("q1"), R"(["a@x"])") + "]";
    auto nine = ds::v9::Version::compile(interactive_room<ds::v9::Version>(commits));
    auto ten = ds::v10::Version::compile(interactive_room<ds::v10::Version>(commits));
    ASSERT_TRUE(nine.has_value()) << nine.error().message;
    ASSERT_TRUE(ten.has_value()) << ten.error().message;
    EXPECT_EQ(nine->data_room, ten->data_room);
    EXPECT_EQ(nine->commits(), ten->commits());
    // Upgrading the version 9 room must give the same JSON text as reading that room directly as
    // version 10.
    EXPECT_EQ(json::to_text(ds::v10::Version::upgrade(interactive_room<ds::v9::Version>(commits))),
              json::to_text(interactive_room<ds::v10::Version>(commits)));
}

TEST(Envelopes, CompileVerifyAndUpgradeThroughTheCore) {
    const std::string commits = "[" + commit("c1", initial_pin, sql_node("q1"), R"(["a@x"])") + "]";
    // The outer "v9" key selects the version; unlike interactive_room, automerge is off here.
    const std::string text = R"({"v9":{"interactive":{"initialConfiguration":)" + configuration(leaves, owners) +
                             R"(,"commits":)" + commits + R"(,"enableAutomergeFeature":false}}})";
    auto room = ds::read_data_room(text);
    ASSERT_TRUE(room.has_value()) << room.error().message;
    auto out = ds::compile_data_room(*room);
    ASSERT_TRUE(out.has_value()) << out.error().message;
    EXPECT_EQ(out->high_level, ds::write_data_room(*room));
    auto verified = ds::verify_data_room(out->data_room, out->commits, out->high_level);
    ASSERT_TRUE(verified.has_value()) << verified.error().display();
    std::string tampered = out->data_room;
    // Changing one letter, in the first "python" of the data room output, must make verification
    // fail with a message beginning "Expected: ".
    tampered[tampered.find("python")] = 'P';
    EXPECT_TRUE(ds::verify_data_room(tampered, out->commits, out->high_level).error().display().starts_with("Expected: "));

    auto upgraded = ds::upgrade_data_room_to_latest(*room);
    // Both outcomes are accepted: an upgrade that succeeds, or one refused with a message
    // containing "cannot be upgraded yet".
    ASSERT_TRUE(upgraded.has_value() || upgraded.error().message.find("cannot be upgraded yet") != std::string::npos);
    if (upgraded) {
        EXPECT_EQ(ds::version_of(*upgraded), ds::BuiltVersions::numbers.back());
    }
}

}  // namespace
