/*
 * Checks the shared room-compilation steps by their results: which permissions the basic set
 * grants for each pair of flags, how base64 enclave specifications become configuration elements
 * and worker protocols, and how SQL worker configurations are built and encoded. It also checks
 * the helpers that map participants and nodes, gather dependency ids, synthetic-data columns,
 * script names, sink files and validations, carry commits over to a new type and refuse reserved
 * node ids. Specs keeps one element list and one protocol map across its add calls, so a later
 * call sees what earlier ones stored. The tests expect a failed add to leave both untouched.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fixtures.hpp"
#include "steps_support.hpp"
#include "vob/data_science/shared/permissions.hpp"
#include "vob/data_science/shared/reserved_node_ids.hpp"
#include "vob/data_science/shared/sql_worker.hpp"
#include "vob/data_science/shared/steps.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/messages/sql_worker.hpp"

namespace {

using namespace fixtures;
namespace shared = ds::shared;
namespace attestation = vob::proto::attestation;

// The oneof position of each permission (1 = ExecuteComputePermission ... 14 = ReadAuxiliaryState).
std::vector<std::size_t> kinds(const std::vector<pb::Permission>& permissions) {
    std::vector<std::size_t> out;
    // Only the index of each permission's active alternative is kept, so the comparisons below
    // check which kinds appear and in what order, not what they contain.
    for (const auto& p : permissions) out.push_back(p.permission.index());
    return out;
}

// The flags append kinds after the fixed base of seven. The first flag adds 10, and the second
// adds 9 then 11. With both set, 10 comes before 9 and 11. With neither set, the result is exactly
// the base.
TEST(BasicPermissions, OrderByFlags) {
    // Status, audit log, data room, published datasets, dry run, CAS and read auxiliary state.
    const std::vector<std::size_t> base{5, 4, 3, 7, 8, 13, 14};
    // Copies base on each call, so every expectation extends its own fresh list.
    auto with = [&](std::vector<std::size_t> more) {
        auto all = base;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    EXPECT_EQ(kinds(shared::get_basic_permissions(false, false)), base);
    EXPECT_EQ(kinds(shared::get_basic_permissions(true, false)), with({10}));
    EXPECT_EQ(kinds(shared::get_basic_permissions(false, true)), with({9, 11}));
    EXPECT_EQ(kinds(shared::get_basic_permissions(true, true)), with({10, 9, 11}));
    // The front of the list is expected to be the data room status permission, which matches kind
    // 5 leading the base.
    const auto first = shared::get_basic_permissions(false, false).front();
    EXPECT_TRUE(std::holds_alternative<pb::RetrieveDataRoomStatusPermission>(first.permission));
}

// The specification the tests expect from the base64 text "BhoEEgJhYg==". Only pcr0 is set, and
// the other fields keep their defaults.
const attestation::AttestationSpecification nitro_ab{attestation::AttestationSpecificationAwsNitro{.pcr0 = "ab"}};

// Holds the outputs shared across add calls, so a test can check how repeated and conflicting
// specifications accumulate. add passes id, base64 text and protocol on as one specification.
struct Specs {
    std::vector<pb::ConfigurationElement> elements;
    shared::WorkerProtocols protocols;

    vob::error::Result<void> add(std::string id, std::string base64, std::uint32_t protocol) {
        return shared::add_enclave_specification_configuration_elements({std::move(id), std::move(base64), protocol},
                                                                        elements, protocols);
    }
};

// Elements keep the order of the calls, and each id is recorded in protocols with its own number.
// The driver text is expected to yield a default-constructed AttestationSpecification.
TEST(EnclaveSpecifications, ElementsUnderTheirOwnIdsAndTheirProtocols) {
    Specs specs;
    ASSERT_TRUE(specs.add("python-spec", "BhoEEgJhYg==", 3).has_value());
    ASSERT_TRUE(specs.add("driver", "AA==", 1).has_value());
    const std::vector<pb::ConfigurationElement> elements{{"python-spec", nitro_ab},
                                                         {"driver", attestation::AttestationSpecification{}}};
    EXPECT_EQ(specs.elements, elements);
    EXPECT_EQ(specs.protocols, (shared::WorkerProtocols{{"driver", 1}, {"python-spec", 3}}));

    // The same specification again is another element with the same id.
    ASSERT_TRUE(specs.add("python-spec", "BhoEEgJhYg==", 3).has_value());
    // An identical repeat is accepted and appended, so the element list can hold one id twice.
    EXPECT_EQ(specs.elements.size(), 3u);
    EXPECT_EQ(specs.elements[2], elements[0]);
}

// Text that is not valid base64 fails with the offending byte and offset. Only text that decodes
// is then parsed as a protobuf message, and that failure has its own message prefix.
TEST(EnclaveSpecifications, Failures) {
    struct Case {
        std::string base64;
        std::string message;
    };
    const Case cases[] = {
        {"!AAA", "Failed to decode base64 attestation spec 'spec': Invalid byte 33, offset 0."},
        {"AB", "Failed to decode base64 attestation spec 'spec': Invalid last symbol 66, offset 1."},
        {"AAAAA", "Failed to decode base64 attestation spec 'spec': Encoded text cannot have a 6-bit remainder."},
        // No bytes, and a length past the end of the bytes.
        {"", "Failed to decode attestation spec 'spec': failed to decode Protobuf message: invalid varint"},
        {"BhoEEgJh", "Failed to decode attestation spec 'spec': failed to decode Protobuf message: buffer underflow"},
    };
    // A fresh Specs for each case keeps one case's stored state from hiding another case's
    // failure.
    for (const auto& c : cases) {
        Specs specs;
        auto added = specs.add("spec", c.base64, 1);
        // Streaming the input names the failing case in the test output.
        ASSERT_FALSE(added.has_value()) << c.base64;
        EXPECT_EQ(added.error().message, c.message);
        // Both outputs must stay empty after a failure, so a failing add writes nothing.
        EXPECT_TRUE(specs.elements.empty());
        EXPECT_TRUE(specs.protocols.empty());
    }
}

// A repeated id is accepted only when both the protocol and the decoded specification match. A
// conflict fails and keeps the first element and protocol as they were.
TEST(EnclaveSpecifications, OneIdWithTwoDifferentSpecificationsIsRefused) {
    const std::string refused = "Enclave specification 'spec' is given more than once with different contents";
    Specs other_protocol;
    ASSERT_TRUE(other_protocol.add("spec", "BhoEEgJhYg==", 1).has_value());
    EXPECT_EQ(other_protocol.add("spec", "BhoEEgJhYg==", 2).error().message, refused);
    EXPECT_EQ(other_protocol.elements.size(), 1u);
    EXPECT_EQ(other_protocol.protocols.at("spec"), 1u);

    Specs other_attestation;
    ASSERT_TRUE(other_attestation.add("spec", "BhoEEgJhYg==", 1).has_value());
    EXPECT_EQ(other_attestation.add("spec", "BhoEEgJhYw==", 1).error().message, refused);
    EXPECT_EQ(other_attestation.elements, (std::vector<pb::ConfigurationElement>{{"spec", nitro_ab}}));

    // A commit repeating a specification of its room: known protocol, no element in its own list.
    Specs commit;
    // Seeding protocols alone models a commit whose room already declared the specification. The
    // identical add succeeds, and a different protocol is refused even though elements is empty,
    // so the conflict check consults protocols and not only elements.
    commit.protocols = {{"spec", 1}};
    EXPECT_TRUE(commit.add("spec", "BhoEEgJhYg==", 1).has_value());
    EXPECT_EQ(commit.add("spec", "BhoEEgJhYg==", 2).error().message, refused);
}

TEST(SqlWorkerConfiguration, StatementAndMappingsInOrder) {
    const std::vector<shared::ResolvedTableMapping> mappings{
        {"leaf_a", "leaf_a_validation", {"leaf_a_validation_check"}, "t"},
        {"b", "b", {}, "t"},
    };
    // Each mapping yields its fourth field as the table and its second field as the dependency, so
    // leaf_a_validation replaces leaf_a. The check lists are not carried into the mappings.
    // Passing no privacy settings gives none and no constraints.
    const auto config = shared::construct_sql_worker_configuration("SELECT 1", std::nullopt, mappings);
    const auto& computation = std::get<vob::proto::compute_sql::ComputationConfiguration>(config.configuration);
    EXPECT_EQ(computation.sql_statement, "SELECT 1");
    EXPECT_FALSE(computation.privacy_settings.has_value());
    EXPECT_TRUE(computation.constraints.empty());
    EXPECT_EQ(computation.table_dependency_mappings,
              (std::vector<vob::proto::compute_sql::TableDependencyMapping>{{"t", "leaf_a_validation"}, {"t", "b"}}));
}

// The expected bytes are exact, so any change to field order or to how empty values are written
// breaks this test.
TEST(SqlWorkerConfiguration, Encoding) {
    // Computed by hand: the computation variant (field 2) with the statement (1) and two
    // mappings (4); no privacy settings (2) and no constraints (3).
    const auto config = shared::construct_sql_worker_configuration(
        "SELECT 1", std::nullopt, {{"a", "a_validation", {}, "t"}, {"b", "b", {}, "t"}});
    EXPECT_EQ(hex(vob::proto::compute_sql::encode_sql_worker_configuration(config)),
              "2712250a0853454c454354203122110a0174120c615f76616c69646174696f6e22060a0174120162");
    // An empty statement and no mappings: an empty computation, still written.
    EXPECT_EQ(hex(vob::proto::compute_sql::encode_sql_worker_configuration(
                  shared::construct_sql_worker_configuration("", std::nullopt, {}))),
              "021200");
}

TEST(ListSteps, ParticipantMap) {
    using Permissions = std::vector<shared::ParticipantPermission>;
    const shared::Participant owner{"a@x", Permissions{shared::DataOwnerPermission{"leaf"}}};
    const shared::Participant analyst{"b@x", Permissions{shared::AnalystPermission{"sql"}}};
    // The owner given twice with equal permissions collapses to one entry. The map is keyed by
    // user id.
    auto map = shared::build_participant_map({owner, analyst, owner});
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(*map, (shared::ParticipantMap{{"a@x", owner}, {"b@x", analyst}}));

    // The same user with other roles would lose one of the two lists.
    const shared::Participant also_analyst{"a@x", Permissions{shared::AnalystPermission{"sql"}}};
    // The same id with a different permission list fails the whole build instead of keeping either
    // list.
    EXPECT_EQ(shared::build_participant_map({owner, analyst, also_analyst}).error().message,
              "Participant 'a@x' is listed more than once with different permissions");
}

// A minimal node with an id and a name. resolve_dependency_mount_points reads name for the mount
// point, and the defaulted == lets the expectations compare nodes and maps.
struct Node {
    std::string id;
    std::string name;
    friend bool operator==(const Node&, const Node&) = default;
};

TEST(ListSteps, NodeMapAndMountPoints) {
    // The map takes the nodes over; the order names the map's node for each given node, a node
    // repeated with equal contents both times.
    std::vector<Node> given{{"n1", "first"}, {"n2", "second"}, {"n1", "first"}};
    std::map<std::string, Node> nodes;
    std::vector<const Node*> order;
    ASSERT_TRUE(shared::take_node_map(given, nodes, order));
    EXPECT_EQ(nodes, (std::map<std::string, Node>{{"n1", {"n1", "first"}}, {"n2", {"n2", "second"}}}));
    // order holds one pointer into nodes for each given entry, so the repeated n1 points at the
    // same map entry twice.
    EXPECT_EQ(order, (std::vector<const Node*>{&nodes.at("n1"), &nodes.at("n2"), &nodes.at("n1")}));
    // The map's nodes stay where they are while it is moved, so the order still names them.
    const std::map<std::string, Node> moved = std::move(nodes);
    // Moving a std::map moves its tree nodes without relocating them, so the pointers taken before
    // the move stay valid.
    EXPECT_EQ(order[1], &moved.at("n2"));
    EXPECT_EQ(order[1]->name, "second");

    std::vector<Node> conflicting{{"n1", "first"}, {"n1", "other"}};
    std::map<std::string, Node> partial;
    std::vector<const Node*> partial_order;
    // A second n1 with a different name is refused, and the message names the id.
    EXPECT_EQ(shared::take_node_map(conflicting, partial, partial_order).error().message,
              "Node 'n1' is defined more than once with different contents");

    // Mount points follow the dependency order, and each pairs the node's name with the enclave id
    // given beside it. For example, (n2, n2_validation) gives (second, n2_validation).
    auto mounts = shared::resolve_dependency_mount_points({{"n2", "n2_validation"}, {"n1", "n1"}}, moved);
    ASSERT_TRUE(mounts.has_value());
    EXPECT_EQ(*mounts, (std::vector<vob::proto::compute_container::MountPoint>{{"second", "n2_validation"},
                                                                              {"first", "n1"}}));
    // n3 is absent from the map, so the call fails as a whole even though n1 resolved before it.
    EXPECT_EQ(shared::resolve_dependency_mount_points({{"n1", "n1"}, {"n3", "n3"}}, moved).error().message,
              "Node not found");
}

TEST(ListSteps, ContainerDependencies) {
    const std::vector<vob::proto::compute_container::MountPoint> mounts{{"table", "leaf_validation"}};
    const std::vector<shared::ResolvedTableMapping> mappings{
        {"leaf", "leaf_validation", {"leaf_validation_check"}, "t"},
        {"sql", "sql", {}, "u"},
        {"leaf", "leaf_validation", {"leaf_validation_check"}, "v"},
    };
    // One mount and three mappings yield three ids: leaf_validation once and leaf_validation_check
    // twice. Repeated check ids are not merged, and the sql mapping, which has no checks, adds no
    // id.
    EXPECT_EQ(shared::collect_container_dependency_ids(mounts, mappings),
              (std::vector<std::string>{"leaf_validation", "leaf_validation_check", "leaf_validation_check"}));
    // Empty inputs give an empty list.
    EXPECT_TRUE(shared::collect_container_dependency_ids({}, {}).empty());
}

TEST(ListSteps, SyntheticDataColumns) {
    using shared::ColumnDataType;
    using shared::MaskType;
    // The test expects a column with false in its third field to be left out. Each kept column
    // keeps its index and nullability and maps its type and mask to numbers: Float to 2, String to
    // 1, Integer to 0, Iban to 10, GenericString to 0 and Timestamp to 9.
    const std::vector<shared::SyntheticNodeColumn> columns{
        {0, "kept out", false, {true, ColumnDataType::Integer}, MaskType::Email},
        {1, std::nullopt, true, {true, ColumnDataType::Float}, MaskType::Iban},
        {4, "name", true, {false, ColumnDataType::String}, MaskType::GenericString},
        {7, std::nullopt, true, {false, ColumnDataType::Integer}, MaskType::Timestamp},
    };
    using vob::proto::synth_data::Column;
    using vob::proto::synth_data::SynthColumnFormat;
    using vob::proto::synth_data::SynthColumnMask;
    EXPECT_EQ(shared::construct_synth_data_columns(columns),
              (std::vector<Column>{{1, SynthColumnFormat{2, true}, SynthColumnMask{10}},
                                   {4, SynthColumnFormat{1, false}, SynthColumnMask{0}},
                                   {7, SynthColumnFormat{0, false}, SynthColumnMask{9}}}));
    // With only the excluded column given, the result is empty.
    EXPECT_TRUE(shared::construct_synth_data_columns({columns[0]}).empty());
}

TEST(ListSteps, NamesFilesAndValidations) {
    std::vector<std::string> names{"main.py"};
    // An empty script list leaves names unchanged. Names are appended after those already held, in
    // script order.
    shared::collect_additional_script_names({}, names);
    EXPECT_EQ(names, std::vector<std::string>{"main.py"});
    shared::collect_additional_script_names({{"a.py", "x"}, {"b.py", "y"}}, names);
    EXPECT_EQ(names, (std::vector<std::string>{"main.py", "a.py", "b.py"}));

    using vob::proto::dataset_sink::SingleFile;
    // Each sink file name becomes a SingleFile with its second field unset.
    EXPECT_EQ(shared::collect_sink_single_files({"a.csv", "b.csv"}),
              (std::vector<SingleFile>{{"a.csv", std::nullopt}, {"b.csv", std::nullopt}}));

    // The second column has no name inside its validation, so a validation does not have to repeat
    // its column's name.
    const auto columns = json::from_text<std::vector<ds::shared::TableLeafNodeColumnV2>>(
        R"([{"name":"a","dataFormat":{"isNullable":false,"dataType":"integer"},)"
        R"("validation":{"name":"a","formatType":"INTEGER","allowNull":false}},)"
        R"({"name":"b","dataFormat":{"isNullable":true,"dataType":"string"},)"
        R"("validation":{"formatType":"EMAIL","allowNull":true,"hashWith":"SHA256_HEX"}}])");
    // display() shows the reading error if the fixture text ever stops parsing.
    ASSERT_TRUE(columns.has_value()) << columns.error().display();
    // One validation is expected per column, in column order, each equal to that column's own
    // validation.
    const auto validations = shared::collect_column_validations(*columns);
    ASSERT_EQ(validations.size(), 2u);
    EXPECT_EQ(validations[0], (*columns)[0].validation);
    EXPECT_EQ(validations[1], (*columns)[1].validation);
}

// Two structurally identical commit types let upgrade_commits_in_place be checked converting field
// by field from one type to another. OldCommit needs no == because only the output is compared.
struct OldCommit {
    std::string id, name, enclave_data_room_id, history_pin;
    int kind = 0;
};
struct NewCommit {
    std::string id, name, enclave_data_room_id, history_pin;
    int kind = 0;
    friend bool operator==(const NewCommit&, const NewCommit&) = default;
};

TEST(ListSteps, CommitsCarriedOverToTheNextVersion) {
    auto upgraded = shared::upgrade_commits_in_place<NewCommit>(
        std::vector<OldCommit>{{"c1", "one", "01", "aa", 1}, {"c2", "two", "01", "bb", 2}});
    EXPECT_EQ(upgraded, (std::vector<NewCommit>{{"c1", "one", "01", "aa", 1}, {"c2", "two", "01", "bb", 2}}));
    const std::vector<NewCommit> same{{"c", "n", "01", "aa", 3}};
    // When the input is already of the target type, it comes back unchanged.
    EXPECT_EQ(shared::upgrade_commits_in_place<NewCommit>(same), same);
}

TEST(ReservedNodeIds, TheCompilersOwnNodesCannotBeTakenByUsers) {
    // Every listed reserved id is refused, with a message naming that id.
    for (const auto id : shared::reserved_node_ids) {
        auto checked = shared::check_node_id_not_reserved(id);
        ASSERT_FALSE(checked.has_value()) << id;
        EXPECT_EQ(checked.error().message, "Node id '" + std::string(id) + "' is reserved for a node the compiler adds itself");
    }
    // These ids must be accepted.
    for (const std::string_view id : {"__validation", "_validation_check", "customers", "__validation_script.py",
                                      "__validation_checks", "customers_validation_check"}) {
        EXPECT_TRUE(shared::check_node_id_not_reserved(id).has_value()) << id;
    }
}

}  // namespace
