// Compute versions 2 to 5 on the shared RA-vazev compiler: the elements in order, the permissions
// of every role over the feature switches, the differences between the versions, and the refusal
// of a room whose package archive is not embedded. The archives of these versions are stood in
// for, so that the graph is seen whole while they are not embedded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "vob/ab_media/compiler/policies.hpp"
#include "room.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/messages/static_content.hpp"

namespace vob::ab_media::compiler {
namespace {

namespace dr = proto::data_room;

// Bytes put into any policy whose package archive has none, so the compile can go ahead;
// VersionDifferences then expects exactly these bytes as the content of the "qj_media_dcr" node
// for such versions.
constexpr std::string_view stand_in_archive = "stand-in archive";

// Maps a version number to its policy: 2 to 6 get their own, and every other number, 7 included,
// gets v7_policy, so an unlisted version compiles as version 7.
const CompilerPolicy& policy_of(unsigned version) {
    switch (version) {
        case 2: return v2_policy;
        case 3: return v3_policy;
        case 4: return v4_policy;
        case 5: return v5_policy;
        case 6: return v6_policy;
        default: return v7_policy;
    }
}

// Works on a copy, so the shared policy object is never changed; bytes already present are kept,
// and only an absent value is set to stand_in_archive.
CompilerPolicy with_stand_in(unsigned version) {
    CompilerPolicy policy = policy_of(version);
    if (!policy.package_archive.bytes) policy.package_archive.bytes = stand_in_archive;
    return policy;
}

using test_rooms::Room;

dr::DataRoom compiled(unsigned version, const std::vector<std::string>& features) {
    // A fresh Room is built on each call; compile reads room.definition() while the room is alive,
    // which matters because the definition holds addresses of the room's members.
    const Room room;
    auto result = compile(with_stand_in(version), room.definition(), features);
    // gtest streams the message only when the expectation fails, so error() is read only on a
    // failed result; a failure records the message and yields an empty DataRoom, and the calling
    // test goes on.
    EXPECT_TRUE(result) << result.error().message;
    return result ? std::move(*result) : dr::DataRoom{};
}

std::vector<std::string> ids(const dr::DataRoom& room) {
    std::vector<std::string> out;
    // The empty DataRoom that compiled() returns after a failure has no initial configuration, and
    // gives an empty list here.
    if (!room.initial_configuration) return out;
    for (const auto& e : room.initial_configuration->elements) out.push_back(e.id);
    return out;
}

// Linear search for the first element with this id, or nullptr; unlike ids(), it needs the room to
// have an initial configuration.
const dr::ConfigurationElement* element(const dr::DataRoom& room, std::string_view id) {
    for (const auto& e : room.initial_configuration->elements) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

// A permission as text: "E:node", "R:node", "L:leaf" or the kind's name.
std::string text(const dr::Permission& p) {
    // visit dispatches on the alternative the permission holds; compute kinds carry their node id,
    // e.g. execute on "matching" becomes "E:matching", and any kind not listed becomes "other", so
    // the tests cannot tell unlisted kinds apart.
    return vob::proto::visit(
        [](const auto& kind) -> std::string {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, dr::ExecuteComputePermission>) return "E:" + kind.compute_node_id;
            else if constexpr (std::is_same_v<K, dr::RetrieveComputeResultPermission>) return "R:" + kind.compute_node_id;
            else if constexpr (std::is_same_v<K, dr::LeafCrudPermission>) return "L:" + kind.leaf_node_id;
            else if constexpr (std::is_same_v<K, dr::RetrieveDataRoomPermission>) return "RetrieveDataRoom";
            else if constexpr (std::is_same_v<K, dr::UpdateDataRoomStatusPermission>) return "UpdateStatus";
            else if constexpr (std::is_same_v<K, dr::RetrievePublishedDatasetsPermission>) return "RetrievePublished";
            else if constexpr (std::is_same_v<K, dr::RetrieveAuditLogPermission>) return "AuditLog";
            else if constexpr (std::is_same_v<K, dr::ExecuteDevelopmentComputePermission>) return "Development";
            else return "other";
        },
        p.permission);
}

// The permissions of the user whose element id is `id`, as text; empty when there is no element.
std::vector<std::string> permissions(const dr::DataRoom& room, std::string_view id) {
    std::vector<std::string> out;
    const auto* e = element(room, id);
    if (!e) return out;
    // The element is taken to hold a UserPermission; the permissions keep their order, so the
    // tests compare order as well as content.
    for (const auto& p : vob::proto::get<dr::UserPermission>(e->element).permissions) out.push_back(text(p));
    return out;
}

// Ids of the user-permission elements, "permission_" followed by a role and an email of the Room;
// the tests index this array by role constants such as PUBLISHER and DATA_PARTNER, and
// expected_permissions compares an index with DATA_PARTNER.
constexpr std::array<std::string_view, 6> users{
    "permission_advertiser_adv@x", "permission_publisher_pub@x", "permission_observer_obs@x",
    "permission_agency_agy@x",     "permission_data_partner_dp@x", "permission_kelvarion_service-account@kelvarion.com"};

// The seven switch combinations each test runs over; sets 1, 3 and 5, counting from zero, contain
// ENABLE_DATA_PARTNER, which decides whether the data partner gets the ingest report rows in
// versions 2 and 3.
const std::vector<std::vector<std::string>> feature_sets{
    {},
    {"ENABLE_DATA_PARTNER"},
    {"ENABLE_LOOKALIKE_AUDIENCES", "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD"},
    {"ENABLE_REMARKETING", "ENABLE_INSIGHTS", "ENABLE_DATA_PARTNER"},
    {"ENABLE_RULE_BASED_AUDIENCES", "ENABLE_DEBUG_MODE", "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET"},
    {"ENABLE_LOOKALIKE_AUDIENCES", "ENABLE_MODEL_PERFORMANCE_EVALUATION", "ENABLE_DEBUG_MODE", "ENABLE_DATA_PARTNER",
     "ENABLE_INSIGHTS", "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD", "ENABLE_DROP_INVALID_ROWS"},
    {"ENABLE_MODEL_PERFORMANCE_EVALUATION"},
};

// A substring test, so it matches per-leaf nodes such as "matching_validation_report" as well as
// shared ones such as "__validation_script" and "__validation_python_env_env_report".
bool is_validation_node(std::string_view id) { return id.find("_validation") != std::string_view::npos; }

// The validation nodes that follow the validated leaf `leaf`: with per-dataset environments
// (generation 8) each leaf has its own, otherwise the first leaf brings the shared one.
std::vector<std::string> validation_block(std::string_view leaf, bool first, bool per_dataset) {
    const std::string l(leaf);
    std::vector<std::string> out;
    // Appends the five environment nodes under a prefix, e.g. "__validation_python_env" gives
    // "__validation_python_env_env_creation_script" through
    // "__validation_python_env_env_activation_script".
    const auto environment = [&](const std::string& env) {
        for (std::string_view s : {"_env_creation_script", "_env_requirements", "_env_create", "_env_report",
                                   "_env_activation_script"}) {
            out.push_back(env + std::string(s));
        }
    };
    // With per-dataset environments every leaf gets its own, named after it; otherwise only the
    // first leaf gets the shared one, and later leaves get no environment nodes.
    if (per_dataset) environment(l + "_validation");
    else if (first) environment("__validation_python_env");
    // The shared script and check come after any environment and only with the first leaf,
    // whichever environment layout is used.
    if (first) out.insert(out.end(), {"__validation_script", "__validation_check"});
    // The six per-leaf nodes always come last; e.g. "matching", not first, per-dataset gives 5 + 6
    // = 11 ids, while a first leaf with the shared environment gives 5 + 2 + 6 = 13.
    for (std::string_view s : {"_validation_args", "_validation_config", "_validation", "_validation_log",
                               "_validation_report", "_validation_check"}) {
        out.push_back(l + std::string(s));
    }
    return out;
}

TEST(AbMediaOldVersions, ElementIdsInOrderAreThoseOfVersion7WithTheVersionsValidation) {
    for (unsigned version : {2u, 3u, 4u, 5u}) {
        // Version 2 is the only one built with per-dataset environments; versions 3 to 5 use the
        // shared one.
        const bool per_dataset = version == 2;
        for (const auto& features : feature_sets) {
            SCOPED_TRACE(testing::Message() << "v" << version << " with " << features.size() << " features");
            std::vector<std::string> expected;
            bool first = true;
            // The expected list is the version-7 graph with every validation node dropped, plus
            // each version's validation block after each of the four validated leaves; "first"
            // follows the order in which the leaves appear in version 7, so the shared nodes go
            // after whichever of them comes first.
            for (const std::string& id : ids(compiled(7, features))) {
                if (is_validation_node(id)) continue;
                expected.push_back(id);
                if (id == "audiences" || id == "matching" || id == "segments" || id == "demographics") {
                    std::ranges::copy(validation_block(id, first, per_dataset), std::back_inserter(expected));
                    first = false;
                }
            }
            // The comparison is ordered, so the old version must keep version 7's element order as
            // well as its set of elements.
            EXPECT_EQ(ids(compiled(version, features)), expected);
        }
    }
}

// The permissions of versions 2 to 5 are those of version 7 but for the report rows: version 2
// lets the publisher run each dataset's own validation-environment report (and knows no shared
// one); versions 2 and 3 give data partners the rows on "ingest_audiences_report".
std::vector<std::string> expected_permissions(unsigned version, std::vector<std::string> v7, std::size_t role,
                                              bool data_partner) {
    // v7 is taken by value, so the edits stay local; version 2 drops the shared environment report
    // rows and, after each leaf's "R:<leaf>_validation_report", inserts that leaf's own
    // environment report rows, e.g. publisher "R:matching_validation_report" is followed by
    // "E:matching_validation_env_report" and "R:matching_validation_env_report".
    if (version == 2) {
        std::erase(v7, "E:__validation_python_env_env_report");
        std::erase(v7, "R:__validation_python_env_env_report");
        for (std::string_view leaf : {"matching", "segments", "demographics"}) {
            const auto at = std::ranges::find(v7, "R:" + std::string(leaf) + "_validation_report");
            // A role with no report row for this leaf gets no environment rows for it; "audiences"
            // is not in the list, so its rows are never added here.
            if (at == v7.end()) continue;
            v7.insert(at + 1, {"E:" + std::string(leaf) + "_validation_env_report",
                               "R:" + std::string(leaf) + "_validation_env_report"});
        }
    }
    // Only with the data partner switch on and for the role index equal to DATA_PARTNER; the two
    // ingest rows go just before "E:audiences_validation_report", or at the end if that row is
    // absent, since find then returns end().
    if (version <= 3 && data_partner && role == DATA_PARTNER) {
        const auto at = std::ranges::find(v7, "E:audiences_validation_report");
        v7.insert(at, {"E:ingest_audiences_report", "R:ingest_audiences_report"});
    }
    return v7;
}

TEST(AbMediaOldVersions, PermissionsPerRoleOverTheFeatureSwitches) {
    for (unsigned version : {2u, 3u, 4u, 5u}) {
        for (const auto& features : feature_sets) {
            // True when the set holds the switch at least once.
            const bool data_partner = std::ranges::count(features, "ENABLE_DATA_PARTNER") > 0;
            const dr::DataRoom room = compiled(version, features);
            // Version 7 compiled with the same switches is the baseline from which each role's
            // expected list is derived.
            const dr::DataRoom latest = compiled(7, features);
            for (std::size_t role = 0; role < users.size(); ++role) {
                SCOPED_TRACE(testing::Message() << "v" << version << " " << users[role] << " with "
                                                << features.size() << " features");
                EXPECT_EQ(permissions(room, users[role]),
                          expected_permissions(version, permissions(latest, users[role]), role, data_partner));
            }
        }
    }
}

TEST(AbMediaOldVersions, ReportRowsSpelledOut) {
    const std::vector<std::string> publisher_tail{"L:embeddings", "AuditLog"};
    struct Case {
        unsigned version;
        std::vector<std::string> features;
        std::string_view user;
        std::vector<std::string> expected;
    };
    // Exact lists that check the derivation in expected_permissions independently: version 2's
    // publisher with per-leaf environment reports, version 3's data partner with the ingest rows,
    // and version 3's advertiser and version 4's data partner without them.
    const std::vector<Case> cases{
        {2, {}, users[PUBLISHER],
         {"E:qj_media_dcr_python_env_report", "R:qj_media_dcr_python_env_report", "RetrieveDataRoom", "UpdateStatus",
          "RetrievePublished", "E:compute_overlap_statistics", "R:compute_overlap_statistics", "L:matching",
          "E:matching_validation_report", "R:matching_validation_report", "E:matching_validation_env_report",
          "R:matching_validation_env_report", "L:segments", "E:segments_validation_report",
          "R:segments_validation_report", "E:segments_validation_env_report", "R:segments_validation_env_report",
          "L:demographics", "E:demographics_validation_report", "R:demographics_validation_report",
          "E:demographics_validation_env_report", "R:demographics_validation_env_report", "L:embeddings", "AuditLog",
          "Development"}},
        {3, {"ENABLE_DATA_PARTNER"}, users[DATA_PARTNER],
         {"E:qj_media_dcr_python_env_report", "R:qj_media_dcr_python_env_report", "RetrieveDataRoom",
          "RetrievePublished", "E:compute_overlap_statistics", "R:compute_overlap_statistics", "AuditLog",
          "E:__validation_python_env_env_report", "R:__validation_python_env_env_report", "E:ingest_audiences_report",
          "R:ingest_audiences_report", "E:audiences_validation_report", "R:audiences_validation_report",
          "L:audiences"}},
        {3, {}, users[ADVERTISER],
         {"E:qj_media_dcr_python_env_report", "R:qj_media_dcr_python_env_report", "RetrieveDataRoom", "UpdateStatus",
          "RetrievePublished", "E:compute_overlap_statistics", "R:compute_overlap_statistics", "AuditLog",
          "E:__validation_python_env_env_report", "R:__validation_python_env_env_report",
          "E:audiences_validation_report", "R:audiences_validation_report", "L:audiences"}},
        {4, {"ENABLE_DATA_PARTNER"}, users[DATA_PARTNER],
         {"E:qj_media_dcr_python_env_report", "R:qj_media_dcr_python_env_report", "RetrieveDataRoom",
          "RetrievePublished", "E:compute_overlap_statistics", "R:compute_overlap_statistics", "AuditLog",
          "E:__validation_python_env_env_report", "R:__validation_python_env_env_report",
          "E:audiences_validation_report", "R:audiences_validation_report", "L:audiences"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "v" << c.version << " " << c.user);
        EXPECT_EQ(permissions(compiled(c.version, c.features), c.user), c.expected);
    }
}

// Reads a static-content node: the element is taken to be a ComputeNode holding a branch whose
// config is a length-prefixed StaticContentConfiguration; the parenthesised markers tell absence,
// a decode failure and a non-content configuration apart in failure output.
std::string static_content(const dr::DataRoom& room, std::string_view id) {
    const auto* e = element(room, id);
    if (!e) return "(absent)";
    const auto& branch = vob::proto::get<dr::ComputeNodeBranch>(vob::proto::get<dr::ComputeNode>(e->element).node);
    auto config = proto::decode_length_prefixed<proto::static_content::StaticContentConfiguration>(branch.config);
    if (!config) return "(undecodable)";
    const auto* content = std::get_if<proto::static_content::StaticContent>(&config->configuration);
    return content ? content->content : "(no content)";
}

TEST(AbMediaOldVersions, VersionDifferences) {
    // The bytes are dereferenced directly, so these three scripts must be embedded.
    const std::string v6_script = std::string(*embedded("scripts/ab_media/v6/compute_relevant_users.py").bytes);
    const std::string v7_script = std::string(*embedded("scripts/ab_media/v7/compute_relevant_users.py").bytes);
    const std::string v7_statistics = std::string(*embedded("scripts/ab_media/v7/compute_overlap_statistics.py").bytes);
    struct Row {
        unsigned version;
        std::string_view package_path;
        std::string_view validation_report;  // the validation environment report node of "matching"
        const std::string* relevant_users_script;
    };
    // Per version, the archive path (2 and 3 share v2's, 4 and 5 share v4's), the node holding
    // matching's validation environment report (its own only in version 2), and the relevant-users
    // script (version 6's for every version but 7).
    const std::vector<Row> table{
        {2, "scripts/ab_media/v2/qj_media_dcr.tar.gz", "matching_validation_env_report", &v6_script},
        {3, "scripts/ab_media/v2/qj_media_dcr.tar.gz", "__validation_python_env_env_report", &v6_script},
        {4, "scripts/ab_media/v4/qj_media_dcr.tar.gz", "__validation_python_env_env_report", &v6_script},
        {5, "scripts/ab_media/v4/qj_media_dcr.tar.gz", "__validation_python_env_env_report", &v6_script},
        {6, "scripts/ab_media/v6/qj_media_dcr.tar.gz", "__validation_python_env_env_report", &v6_script},
        {7, "scripts/ab_media/v7/qj_media_dcr.tar.gz", "__validation_python_env_env_report", &v7_script},
    };
    const std::vector<std::string> features{"ENABLE_LOOKALIKE_AUDIENCES", "ENABLE_INSIGHTS"};
    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << "v" << row.version);
        const CompilerPolicy& policy = policy_of(row.version);
        EXPECT_EQ(policy.version, row.version);
        EXPECT_EQ(policy.package_archive.path, row.package_path);
        // Every version carries version 7's requirements, whichever archive it has.
        EXPECT_EQ(policy.requirements, *embedded("scripts/ab_media/v7/requirements.txt").bytes);
        const dr::DataRoom room = compiled(row.version, features);
        EXPECT_NE(element(room, row.validation_report), nullptr);
        EXPECT_EQ(static_content(room, "compute_relevant_users_script.py"), *row.relevant_users_script);
        EXPECT_EQ(static_content(room, "compute_overlap_statistics_script.py"), v7_statistics);
        // For a version whose archive is not embedded, with_stand_in supplies stand_in_archive, so
        // the node must hold those bytes; otherwise it must hold the embedded ones.
        EXPECT_EQ(static_content(room, "qj_media_dcr"),
                  std::string(with_stand_in(row.version).package_archive.bytes.value_or("")));
    }
    // Versions 3 and 4 share the validation generation: their graphs are one, and only the rows of
    // data partners on "ingest_audiences_report" tell them apart.
    for (const auto& features : feature_sets) {
        const dr::DataRoom v3 = compiled(3, features);
        const dr::DataRoom v4 = compiled(4, features);
        // ASSERT, because the loop below indexes both element lists by the same position.
        ASSERT_EQ(ids(v3), ids(v4));
        for (std::size_t i = 0; i < v3.initial_configuration->elements.size(); ++i) {
            const auto& a = v3.initial_configuration->elements[i];
            // The data partner's permission element is skipped; every other element must compare
            // equal in full.
            if (a.id == users[DATA_PARTNER]) continue;
            EXPECT_TRUE(a == v4.initial_configuration->elements[i]) << a.id;
        }
    }
}

TEST(AbMediaOldVersions, RefusedWhileTheArchiveIsNotEmbeddedAfterEveryOtherError) {
    for (unsigned version : {2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(testing::Message() << "v" << version);
        const CompilerPolicy& policy = policy_of(version);
        Room room;
        auto result = compile(policy, room.definition(), {"ENABLE_INSIGHTS"});
        // A version whose archive is embedded must compile, and the error ordering below is not
        // checked for it.
        if (policy.package_archive.bytes) {
            EXPECT_TRUE(result) << result.error().message;
            continue;
        }
        ASSERT_FALSE(result);
        // The message names the version and the archive's path.
        EXPECT_EQ(result.error().message, "RA-vazev compute version v" + std::to_string(version) +
                                              " cannot be compiled yet: its enclave resource " +
                                              std::string(policy.package_archive.path) + " is not embedded");
        // The advertiser's email among the observers gives one user two roles; this error replaces
        // the archive one, so the archive check comes after the role check.
        room.observers.push_back("adv@x");
        result = compile(policy, room.definition(), {});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "User adv@x cannot have multiple roles");
        // The duplicate role stays in the room; the undecodable attestation is then reported
        // instead, so the attestation is decoded before roles are checked, and only the prefix is
        // compared since the decoder's detail follows it.
        room.driver.attestation_proto_base64 = "!!";
        result = compile(policy, room.definition(), {});
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().message.starts_with("Failed to decode attestation specification: "));
    }
}

}  // namespace
}  // namespace vob::ab_media::compiler
