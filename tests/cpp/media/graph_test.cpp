// The parts every media family's graph is built from: the role checks, the permission lists, the
// end of a four-role room (users, data partners, service account, refusal of unembedded resources)
// and the leaves' rate limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vob/media/graph.hpp"
#include "vob/proto/box.hpp"

namespace {

using namespace vob::media::graph;
namespace dr = vob::proto::data_room;

// Enclave specification handed to `Graph`'s constructor: an id, a worker protocol and base64
// attestation text.
struct Spec {
    std::string id;
    std::uint32_t worker_protocol = 0;
    std::string attestation_proto_base64;
};

// By default one advertiser and one publisher, each listed as the main one of their role, with no
// observers or agencies, so `check_roles` accepts them unchanged.
struct Users {
    std::string main_advertiser_email = "a@x";
    std::string main_publisher_email = "p@x";
    std::vector<std::string> advertiser_emails{"a@x"};
    std::vector<std::string> publisher_emails{"p@x"};
    std::vector<std::string> observer_emails{};
    std::vector<std::string> agency_emails{};
};

// Element ids of the room's initial configuration, in order. The room must have an initial
// configuration.
std::vector<std::string> ids(const dr::DataRoom& room) {
    std::vector<std::string> out;
    for (const auto& element : room.initial_configuration->elements) out.push_back(element.id);
    return out;
}

TEST(MediaGraphRoles, ChecksInOrderWithTheirTexts) {
    struct Case {
        const char* name;
        void (*change)(Users&);
        std::string error;  // empty: accepted
    };
    // The checks run in order: the main advertiser's listing, then the main publisher's, then
    // users in more than one role. Each role list appears in the message in brackets with quoted
    // entries, or as `[]` when empty. An address repeated within one role is accepted.
    const Case cases[] = {
        {"valid", [](Users&) {}, ""},
        {"main advertiser unlisted", [](Users& u) { u.advertiser_emails = {"b@x", "c@x"}; },
         "User a@x is set as the main advertiser, however is not listed in the advertiser list [\"b@x\", \"c@x\"]"},
        {"main publisher unlisted", [](Users& u) { u.publisher_emails = {}; },
         "User p@x is set as the main publisher, however is not listed in the publisher list []"},
        {"both unlisted: advertiser first",
         [](Users& u) {
             u.advertiser_emails = {};
             u.publisher_emails = {};
         },
         "User a@x is set as the main advertiser, however is not listed in the advertiser list []"},
        {"observer is a publisher", [](Users& u) { u.observer_emails = {"p@x"}; }, "User p@x cannot have multiple roles"},
        {"agency is an observer",
         [](Users& u) {
             u.observer_emails = {"o@x"};
             u.agency_emails = {"o@x"};
         },
         "User o@x cannot have multiple roles"},
        {"repeated within one role", [](Users& u) { u.agency_emails = {"g@x", "g@x"}; }, ""},
    };
    for (const Case& c : cases) {
        // Every case starts from fresh defaults before its change is applied.
        Users users;
        c.change(users);
        const auto checked = check_roles(participants_of(users));
        if (c.error.empty()) {
            EXPECT_TRUE(checked) << c.name;
        } else {
            ASSERT_FALSE(checked) << c.name;
            EXPECT_EQ(checked.error().message, c.error) << c.name;
        }
    }
}

TEST(MediaGraphRoles, GrantsListEachPermissionPerRoleInOrder) {
    RolePermissions permissions;
    std::vector<Grant> grants;
    // `execute_and_retrieve` appends to `grants` an execute and a retrieve permission on node `n`,
    // for the roles in the mask.
    execute_and_retrieve(grants, "n", mask({ADVERTISER, AGENCY}));
    permissions.grant(grants);
    permissions.grant({Grant{leaf_crud("l"), mask({AGENCY})}, Grant{execute_compute("n"), mask({AGENCY})}});
    EXPECT_EQ(permissions.of(ADVERTISER), (std::vector<dr::Permission>{execute_compute("n"), retrieve_compute_result("n")}));
    // `grant` appends each permission to every role in its mask, in the order given, without
    // merging. The agency therefore holds `execute_compute("n")` twice, and roles in no mask get
    // empty lists.
    EXPECT_EQ(permissions.of(AGENCY), (std::vector<dr::Permission>{execute_compute("n"), retrieve_compute_result("n"),
                                                                   leaf_crud("l"), execute_compute("n")}));
    EXPECT_TRUE(permissions.of(PUBLISHER).empty());
    EXPECT_TRUE(permissions.of(SERVICE_ACCOUNT).empty());
}

TEST(MediaGraphRoom, UsersDataPartnersServiceAccountAndRefusals) {
    struct Case {
        const char* name;
        bool data_partner_enabled;
        bool data_partners_listed;
        bool service_rights;
        bool missing_resource;
        bool role_conflict;
        std::vector<std::string> elements;  // empty: refused with `error`
        std::string error;
    };
    // Each user becomes an element named `permission_<role>_<email>`, ordered advertiser,
    // publisher, observer, agency.
    const std::vector<std::string> four_roles{"permission_advertiser_a@x", "permission_publisher_p@x",
                                              "permission_observer_o@x", "permission_agency_g@x"};
    auto with = [&](std::initializer_list<std::string> more) {
        std::vector<std::string> all = four_roles;
        all.insert(all.end(), more);
        return all;
    };
    // A data partner element appears only when partners are both enabled and listed. The service
    // account's element appears only once it has rights. Enabling partners without listing any is
    // refused. The role check and the data-partner check both run before the missing-resource
    // refusal, which names family, version and resource.
    const Case cases[] = {
        {"four roles", false, false, false, false, false, four_roles, ""},
        {"partners listed but not enabled", false, true, false, false, false, four_roles, ""},
        {"data partners", true, true, false, false, false, with({"permission_data_partner_d@x"}), ""},
        {"service account with rights", false, false, true, false, false,
         with({"permission_kelvarion_service-account@kelvarion.com"}), ""},
        {"data partners enabled, none listed", true, false, false, false, false, {}, "Data partner emails not provided"},
        {"missing resource", false, false, false, true, false, {},
         "Some family compute version v3 cannot be compiled yet: its enclave resource scripts/x.py is not embedded"},
        {"role check before the missing resource", false, false, false, true, true, {},
         "User p@x cannot have multiple roles"},
        {"data partner check before the missing resource", true, false, false, true, false, {},
         "Data partner emails not provided"},
    };
    for (const Case& c : cases) {
        Users users;
        // Putting the publisher p@x among the observers triggers the multiple-roles error.
        users.observer_emails = {c.role_conflict ? "p@x" : "o@x"};
        users.agency_emails = {"g@x"};
        const std::vector<std::string> partners{"d@x"};
        Participants participants = participants_of(users);
        participants.data_partner_enabled = c.data_partner_enabled;
        // `data_partners` points at `partners`, which lives through this iteration and so outlasts
        // `finish_room`.
        if (c.data_partners_listed) participants.data_partners = &partners;

        const Spec driver{"driver", 1, ""}, python{"python", 2, ""};
        Graph graph(driver, python);
        // Every human role, data partners included, may retrieve the room. The service account
        // gets rights only through the grant below.
        graph.grant({Grant{{dr::RetrieveDataRoomPermission{}}, mask({ADVERTISER, PUBLISHER, OBSERVER, AGENCY,
                                                                            DATA_PARTNER})}});
        if (c.service_rights) graph.grant({Grant{execute_compute("report"), mask({SERVICE_ACCOUNT})}});
        if (c.missing_resource) {
            // A resource with no bytes comes back empty and is recorded as missing, which makes
            // `finish_room` refuse the room.
            EXPECT_TRUE(graph.resource(std::nullopt, "scripts/x.py").empty());
        }
        graph.add_authentication_method("pem");

        const auto room =
            finish_room(graph, participants, compute_version("Some family", 3), "room-id", "Room");
        if (!c.error.empty()) {
            ASSERT_FALSE(room) << c.name;
            EXPECT_EQ(room.error().message, c.error) << c.name;
            continue;
        }
        ASSERT_TRUE(room) << c.name << ": " << room.error().message;
        EXPECT_EQ(room->id, "room-id");
        EXPECT_EQ(room->description, "Room");
        // The authentication method comes first, then the users' elements in role order.
        std::vector<std::string> expected{"authentication_method"};
        expected.insert(expected.end(), c.elements.begin(), c.elements.end());
        EXPECT_EQ(ids(*room), expected) << c.name;
        // The last element's permission list is the service account's execute right when it was
        // granted. Otherwise it is the last user's retrieve right.
        const auto& last = vob::proto::get<dr::UserPermission>(room->initial_configuration->elements.back().element);
        EXPECT_EQ(last.authentication_method_id, "authentication_method") << c.name;
        const dr::Permission expected_right =
            c.service_rights ? execute_compute("report") : dr::Permission{dr::RetrieveDataRoomPermission{}};
        EXPECT_EQ(last.permissions, std::vector<dr::Permission>{expected_right}) << c.name;
    }
}

// A compiled room keeps its users' elements per role and writes them straight into its encoding:
// the bytes must be those of the room with every user's element in place, whatever the users
// (roles without any, an empty address, long ones whose sizes take several bytes, enough of them for the
// configuration's size to take three) and the other elements (long texts before them).
TEST(MediaGraphRoom, ACompiledRoomEncodesAsTheWholeRoom) {
    struct Case {
        const char* name;
        std::vector<std::string> advertisers;
        std::size_t many_publishers;
        std::size_t script_bytes;
    };
    // Cases grow from tiny to large. The last adds 3000 publishers after a 70000-byte script, so
    // the configuration's size needs three bytes.
    const Case cases[] = {
        {"one user of two roles, none of the others", {"a@x"}, 1, 0},
        {"an empty address and unicode", {"", "\xc3\xa9@x"}, 1, 10},
        {"long addresses", {std::string(200, 'a'), std::string(20000, 'b')}, 1, 300},
        {"many users after a long script", {"a@x"}, 3000, 70000},
    };
    for (const Case& c : cases) {
        const Spec driver{"driver", 1, ""}, python{"python", 2, ""};
        Graph graph(driver, python);
        graph.grant({Grant{{dr::RetrieveDataRoomPermission{}}, mask({ADVERTISER, PUBLISHER})},
                     Grant{execute_compute("a-node-whose-id-is-longer-than-fifteen"), mask({PUBLISHER})},
                     Grant{leaf_crud("leaf"), mask({ADVERTISER})}});
        graph.add_static_node("script", std::string(c.script_bytes, 's'));
        graph.add_authentication_method("pem");
        std::vector<std::string> publishers;
        for (std::size_t i = 0; i < c.many_publishers; ++i) publishers.push_back("publisher" + std::to_string(i) + "@x");
        Participants participants;
        participants.advertisers = c.advertisers;
        participants.publishers = publishers;
        // Each role's first address is its main user, even when that address is the empty string.
        if (!c.advertisers.empty()) participants.main_advertiser_email = c.advertisers.front();
        if (!publishers.empty()) participants.main_publisher_email = publishers.front();

        auto compiled = finish_compiled_room(graph, participants, "Room", "room-id", "Room");
        ASSERT_TRUE(compiled) << c.name << ": " << compiled.error().message;
        // `encode` is called before `data_room`, since `data_room` takes the compiled room by
        // move.
        const std::string encoded = compiled->encode();
        const dr::DataRoom whole = std::move(*compiled).data_room();
        // The script node and the authentication method are the two non-user elements, plus one
        // per user. For example, 2 + 1 + 3000 = 3003 in the last case.
        EXPECT_EQ(whole.initial_configuration->elements.size(), 2 + c.advertisers.size() + c.many_publishers) << c.name;
        // The compiled room's own bytes must equal those of encoding the whole room afresh.
        EXPECT_TRUE(encoded == dr::encode_data_room(whole)) << c.name;
    }
}

TEST(MediaGraphNodes, LeavesAreRateLimitedOnlyWhereTheRoomHasALimit) {
    // Supplies the two members `limit_rate_as` reads: a 60-second window and 5 per window.
    struct Limit {
        std::uint32_t rate_limit_publish_data_window_seconds = 60;
        std::uint32_t rate_limit_publish_data_num_per_window = 5;
    };
    for (const bool limited : {false, true}) {
        const Spec driver{"driver", 1, ""}, python{"python", 2, ""};
        Graph graph(driver, python);
        if (limited) graph.limit_rate_as(Limit{});
        graph.add_leaf("rated", true, true);
        graph.add_leaf("free", false);
        graph.add_parameter("param");
        // Elements keep the order they were added in: the two leaves, then the parameter.
        const auto& rated = vob::proto::get<dr::ComputeNode>(graph.elements()[0].element);
        const auto& free = vob::proto::get<dr::ComputeNode>(graph.elements()[1].element);
        const auto& param = vob::proto::get<dr::ComputeNode>(graph.elements()[2].element);
        // Only the leaf added as rated carries a limit, and only once the graph has one. The free
        // leaf never does.
        EXPECT_EQ(rated.rate_limiting.has_value(), limited);
        if (limited) {
            EXPECT_EQ(rated.rate_limiting,
                      (dr::RateLimitingConfig{dr::WindowRateLimitingConfig{60, 5}}));
        }
        EXPECT_FALSE(free.rate_limiting);
        EXPECT_EQ(std::get<dr::ComputeNodeLeaf>(free.node).is_required, false);
        EXPECT_EQ(std::get<dr::ComputeNodeLeaf>(rated.node).is_required, true);
        EXPECT_TRUE(std::holds_alternative<dr::ComputeNodeParameter>(param.node));
    }
}

TEST(MediaGraphNodes, AttestationsThatDoNotDecodeAreRefused) {
    // "!" fails base64 decoding, so `add_attestations` fails and leaves no element behind.
    const Spec driver{"driver", 1, "!"}, python{"python", 2, ""};
    Graph graph(driver, python);
    const auto added = graph.add_attestations();
    ASSERT_FALSE(added);
    EXPECT_TRUE(added.error().message.starts_with("Failed to decode attestation specification: "))
        << added.error().message;
    EXPECT_TRUE(graph.elements().empty());
}

TEST(MediaGraphNodes, OneEnclaveIdGivenTwiceMustBeGivenAlike) {
    const std::string dcap = "AhIA";   // IntelDcap {}, length-delimited
    const std::string nitro = "AhoA";  // AwsNitro {}
    const std::string refused = "Enclave specification 'x' is given more than once with different contents";
    struct Case {
        const char* name;
        Spec driver;
        Spec python;
        std::string error;  // empty: accepted
    };
    // One id may be given twice only with alike contents. The attestation with extra trailing
    // bytes counts as alike, so the base64 text itself is not what is compared. A different
    // attestation or worker protocol is refused, and the driver's decoding error is reported
    // before any comparison.
    const Case cases[] = {
        {"two enclaves", {"d", 1, dcap}, {"p", 2, nitro}, ""},
        {"two enclaves of one attestation", {"d", 1, dcap}, {"p", 1, dcap}, ""},
        {"one enclave given twice alike", {"x", 1, dcap}, {"x", 1, dcap}, ""},
        {"the same attestation with a byte after it", {"x", 1, dcap}, {"x", 1, "AhIAAA=="}, ""},
        {"another attestation", {"x", 1, dcap}, {"x", 1, nitro}, refused},
        {"another worker protocol", {"x", 1, dcap}, {"x", 2, dcap}, refused},
        {"the driver's decoding error first", {"x", 1, "!"}, {"x", 2, dcap}, "Failed to decode attestation specification: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph graph(c.driver, c.python);
        const auto added = graph.add_attestations();
        if (!c.error.empty()) {
            ASSERT_FALSE(added);
            EXPECT_TRUE(added.error().message.starts_with(c.error)) << added.error().message;
            EXPECT_TRUE(graph.elements().empty());
            continue;
        }
        ASSERT_TRUE(added) << added.error().message;
        ASSERT_EQ(graph.elements().size(), 2u);
        // Each specification becomes `attestation_specification-<id>`, driver then python. Two
        // elements are added even when one id is given twice.
        EXPECT_EQ(graph.elements()[0].id, "attestation_specification-" + c.driver.id);
        EXPECT_EQ(graph.elements()[1].id, "attestation_specification-" + c.python.id);
    }
}

TEST(MediaGraphNodes, TheFirstMissingResourceIsTheOneNamed) {
    const Spec driver{"d", 1, ""}, python{"p", 2, ""};
    Graph graph(driver, python);
    // A resource with bytes returns them, and `refuse_missing` passes while nothing is missing.
    EXPECT_EQ(graph.resource(std::string_view("bytes"), "a"), "bytes");
    EXPECT_TRUE(graph.refuse_missing("X"));
    EXPECT_TRUE(graph.resource(std::nullopt, "first").empty());
    // Both paths are recorded as missing, but the refusal names only the first, prefixed with the
    // given family text.
    graph.note_missing("second");
    const auto refused = graph.refuse_missing("X");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "X cannot be compiled yet: its enclave resource first is not embedded");
}

}  // namespace
