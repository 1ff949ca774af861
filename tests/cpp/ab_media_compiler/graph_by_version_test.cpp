// Compute versions 0 to 5 on the shared RA-vazev compiler: the elements in order, the permissions
// of every role over the feature switches, the differences between the versions, and the refusal
// of a room whose package archive or scripts are not embedded. The resources these versions lack
// are stood in for, so that the graph is seen whole while they are not embedded.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "room.hpp"
#include "support/compiled_room.hpp"
#include "vob/ab_media/versions.hpp"
#include "vob/resources/resource.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/static_content.hpp"

namespace vob::ab_media::compiler {
namespace {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;
using compiled_room::element;
using compiled_room::ids;

// Maps 0 to 6 to their own policies. Every other number, 7 and above included, falls to
// v7::policy.
const CompilerPolicy& policy_of(unsigned version) {
    switch (version) {
        case 0: return v0::policy;
        case 1: return v1::policy;
        case 2: return v2::policy;
        case 3: return v3::policy;
        case 4: return v4::policy;
        case 5: return v5::policy;
        case 6: return v6::policy;
        default: return v7::policy;
    }
}

// The stand-ins for the resources the versions lack, by path: the archive and each script stood in
// for by a text naming the file.
std::map<std::string, std::string, std::less<>>& stand_ins() {
    // A function-local static, so the registered texts persist across calls and tests. std::less<>
    // lets find_or_stand_in look up a string_view without building a std::string.
    static std::map<std::string, std::string, std::less<>> texts;
    return texts;
}

// Embedded bytes win over any registered text, so a path the library does embed always yields its
// real content. It returns nullopt when the path is neither embedded nor registered.
std::optional<std::string_view> find_or_stand_in(std::string_view path) noexcept {
    if (const auto bytes = resources::find(path)) return bytes;
    const auto& texts = stand_ins();
    if (const auto at = texts.find(path); at != texts.end()) return at->second;
    return std::nullopt;
}

// The policy of `version` with a stand-in for each resource it lacks, where the version looks for
// it last.
CompilerPolicy with_stand_in(unsigned version) {
    // Copies the version's shared policy, so replacing find below leaves policy_of's object
    // untouched for the tests that use it directly.
    CompilerPolicy policy = policy_of(version);
    auto& texts = stand_ins();
    // try_emplace keeps an existing entry, so calling this for every compile leaves each
    // registered text unchanged after the first time.
    if (!policy.find(policy.package_archive)) {
        texts.try_emplace(std::string(policy.package_archive), "stand-in for " + std::string(policy.package_archive));
    }
    // Walks every node row, not only those the features enable, so any feature set compiles with
    // the returned policy. Only container nodes whose script does not resolve get a text.
    for (const NodeRow& row : policy.nodes) {
        const Script script = find_script(policy, row);
        if (row.kind != NodeKind::Container || script.bytes) continue;
        // The path is the script's directory followed by the row's script name and ".py", the same
        // form first_missing reports.
        const std::string path = std::string(script.directory) + std::string(row.script) + ".py";
        texts.try_emplace(path, "# stand-in for " + path);
    }
    // The registered map is shared by all versions, so a path registered for one version is also
    // found when another version looks it up.
    policy.find = find_or_stand_in;
    return policy;
}

using test_rooms::Room;

// Compiles the default Room. A failure is recorded as a test failure with its message, and an
// empty DataRoom is returned so the calling loop keeps running.
dr::DataRoom compiled(unsigned version, const std::vector<std::string>& features) {
    const Room room;
    error::Result<dr::DataRoom> result = compile(version, with_stand_in(version), room.definition(), features);
    EXPECT_TRUE(result) << result.error().message;
    return result ? std::move(*result) : dr::DataRoom{};
}

// A permission as text: "E:node", "R:node", "L:leaf" or the kind's name.
std::string text(const dr::Permission& p) {
    // Maps each permission kind to a short text so permission lists compare as plain strings. A
    // kind not listed becomes "other", which shows up as a mismatch.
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
    // Assumes the element is a user permission. vob::proto::get is called without checking the
    // alternative.
    for (const auto& p : vob::proto::get<dr::UserPermission>(e->element).permissions) out.push_back(text(p));
    return out;
}

// The order must agree with the role constants used as indices elsewhere (ADVERTISER, PUBLISHER,
// DATA_PARTNER, SERVICE_ACCOUNT and the rest), because tests index this array with them and
// compare loop indices against them.
constexpr std::array<std::string_view, 6> users{
    "permission_advertiser_adv@x", "permission_publisher_pub@x", "permission_observer_obs@x",
    "permission_agency_agy@x",     "permission_data_partner_dp@x", "permission_kelvarion_service-account@kelvarion.com"};

// Seven switch combinations, from none to most switches at once. They are used to compare versions
// 2 to 5 against version 7, and plain_feature_sets extends them for versions 0 and 1.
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

// Matches any id containing "_validation", so shared environment ids like
// "__validation_python_env_env_report" count as validation nodes too.
bool is_validation_node(std::string_view id) { return id.find("_validation") != std::string_view::npos; }

// The validation nodes that follow the validated leaf `leaf`: with per-dataset environments
// (generation 8) each leaf has its own, otherwise the first leaf brings the shared one.
std::vector<std::string> validation_block(std::string_view leaf, bool first, bool per_dataset) {
    // Example: leaf "matching", first true, per_dataset false gives 13 ids. These are five
    // "__validation_python_env_env_*" ids, then "__validation_script" and "__validation_check",
    // then six "matching_validation_*" ids. With first false only the six leaf ids remain.
    const std::string l(leaf);
    std::vector<std::string> out;
    const auto environment = [&](const std::string& env) {
        for (std::string_view s : {"_env_creation_script", "_env_requirements", "_env_create", "_env_report",
                                   "_env_activation_script"}) {
            out.push_back(env + std::string(s));
        }
    };
    // A per-dataset environment uses the prefix "<leaf>_validation", so its report is
    // "<leaf>_validation_env_report", the id version 2 looks for below. The shared script and
    // check are still added for the first leaf.
    if (per_dataset) environment(l + "_validation");
    else if (first) environment("__validation_python_env");
    if (first) out.insert(out.end(), {"__validation_script", "__validation_check"});
    for (std::string_view s : {"_validation_args", "_validation_config", "_validation", "_validation_log",
                               "_validation_report", "_validation_check"}) {
        out.push_back(l + std::string(s));
    }
    return out;
}

// Version 7's ids with the validation nodes removed form the skeleton. After each of the four
// validated leaves, that version's validation block is inserted. Only the first such leaf met
// brings the shared nodes.
TEST(AbMediaGraphByVersion, ElementIdsInOrderAreThoseOfVersion7WithTheVersionsValidation) {
    for (unsigned version : {2u, 3u, 4u, 5u}) {
        // Only version 2 gives each dataset its own validation environment.
        const bool per_dataset = version == 2;
        for (const auto& features : feature_sets) {
            SCOPED_TRACE(testing::Message() << "v" << version << " with " << features.size() << " features");
            std::vector<std::string> expected;
            bool first = true;
            for (const std::string& id : ids(compiled(7, features))) {
                if (is_validation_node(id)) continue;
                expected.push_back(id);
                if (id == "audiences" || id == "matching" || id == "segments" || id == "demographics") {
                    std::ranges::copy(validation_block(id, first, per_dataset), std::back_inserter(expected));
                    first = false;
                }
            }
            EXPECT_EQ(ids(compiled(version, features)), expected);
        }
    }
}

// The permissions of versions 2 to 5 are those of version 7 but for the report rows: version 2
// lets the publisher run each dataset's own validation-environment report (and knows no shared
// one); versions 2 and 3 give data partners the rows on "ingest_audiences_report".
std::vector<std::string> expected_permissions(unsigned version, std::vector<std::string> v7, std::size_t role,
                                              bool data_partner) {
    // v7 is taken by value, so these edits never touch the caller's list. A role whose list lacks
    // a leaf's validation report is skipped for that leaf.
    if (version == 2) {
        std::erase(v7, "E:__validation_python_env_env_report");
        std::erase(v7, "R:__validation_python_env_env_report");
        for (std::string_view leaf : {"matching", "segments", "demographics"}) {
            const auto at = std::ranges::find(v7, "R:" + std::string(leaf) + "_validation_report");
            if (at == v7.end()) continue;
            // Each leaf's environment report pair goes right after its
            // "R:<leaf>_validation_report". Example: the publisher gets
            // "E:matching_validation_env_report" and "R:matching_validation_env_report" after
            // "R:matching_validation_report".
            v7.insert(at + 1, {"E:" + std::string(leaf) + "_validation_env_report",
                               "R:" + std::string(leaf) + "_validation_env_report"});
        }
    }
    // Only the data-partner role gets this pair, and only in versions 2 and 3 when the feature is
    // on. If "E:audiences_validation_report" is absent, find returns the end and the pair is
    // appended.
    if (version <= 3 && data_partner && role == DATA_PARTNER) {
        const auto at = std::ranges::find(v7, "E:audiences_validation_report");
        v7.insert(at, {"E:ingest_audiences_report", "R:ingest_audiences_report"});
    }
    return v7;
}

TEST(AbMediaGraphByVersion, PermissionsPerRoleOverTheFeatureSwitches) {
    for (unsigned version : {2u, 3u, 4u, 5u}) {
        for (const auto& features : feature_sets) {
            // ENABLE_DATA_PARTNER decides whether the data partner's element exists and whether
            // its version 2 and 3 report rows are expected.
            const bool data_partner = std::ranges::count(features, "ENABLE_DATA_PARTNER") > 0;
            const dr::DataRoom room = compiled(version, features);
            const dr::DataRoom latest = compiled(7, features);
            for (std::size_t role = 0; role < users.size(); ++role) {
                SCOPED_TRACE(testing::Message() << "v" << version << " " << users[role] << " with "
                                                << features.size() << " features");
                // The version 7 list of the same role and features is the reference.
                // expected_permissions applies only the report-row edits that set versions 2 to 5
                // apart.
                EXPECT_EQ(permissions(room, users[role]),
                          expected_permissions(version, permissions(latest, users[role]), role, data_partner));
            }
        }
    }
}

TEST(AbMediaGraphByVersion, ReportRowsSpelledOut) {
    const std::vector<std::string> publisher_tail{"L:embeddings", "AuditLog"};
    struct Case {
        unsigned version;
        std::vector<std::string> features;
        std::string_view user;
        std::vector<std::string> expected;
    };
    // The first case shows version 2's per-leaf environment reports, each following the leaf's
    // validation report. The next three show the ingest report pair given to version 3's data
    // partner but not to version 3's advertiser or version 4's data partner.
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

// Returns "(absent)", "(undecodable)" or "(no content)" instead of failing, so a mismatch shows
// which step went wrong. It assumes the element is a compute node branch.
std::string static_content(const dr::DataRoom& room, std::string_view id) {
    const auto* e = element(room, id);
    if (!e) return "(absent)";
    const auto& branch = vob::proto::get<dr::ComputeNodeBranch>(vob::proto::get<dr::ComputeNode>(e->element).node);
    auto config = proto::decode_length_prefixed<proto::static_content::StaticContentConfiguration>(branch.config);
    if (!config) return "(undecodable)";
    const auto* content = std::get_if<proto::static_content::StaticContent>(&config->configuration);
    return content ? content->content : "(no content)";
}

TEST(AbMediaGraphByVersion, VersionDifferences) {
    // The real v6 and v7 scripts are read through resources::get. Each row below points at the one
    // its version must carry.
    const std::string v6_script = std::string(resources::get("scripts/ab_media/v6/compute_relevant_users.py"));
    const std::string v7_script = std::string(resources::get("scripts/ab_media/v7/compute_relevant_users.py"));
    const std::string v7_statistics = std::string(resources::get("scripts/ab_media/v7/compute_overlap_statistics.py"));
    struct Row {
        unsigned version;
        std::string_view package_path;
        std::string_view validation_report;  // the validation environment report node of "matching"
        const std::string* relevant_users_script;
    };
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
        // Every version from 2 to 7 reads its requirements from the v7 path, while the archive
        // path changes between them.
        EXPECT_EQ(policy.package_archive, row.package_path);
        EXPECT_EQ(policy.requirements, "scripts/ab_media/v7/requirements.txt");
        const dr::DataRoom room = compiled(row.version, features);
        EXPECT_EQ(static_content(room, "qj_media_dcr_python_env_requirements"),
                  resources::get("scripts/ab_media/v7/requirements.txt"));
        EXPECT_NE(element(room, row.validation_report), nullptr);
        EXPECT_EQ(static_content(room, "compute_relevant_users_script.py"), *row.relevant_users_script);
        EXPECT_EQ(static_content(room, "compute_overlap_statistics_script.py"), v7_statistics);
        // The archive node must hold exactly what the patched lookup returns: the real bytes when
        // embedded, otherwise the registered text, or an empty string if neither.
        EXPECT_EQ(static_content(room, "qj_media_dcr"),
                  std::string(with_stand_in(row.version).find(policy.package_archive).value_or("")));
    }
    // Versions 3 and 4 share the validation generation: their graphs are one, and only the rows of
    // data partners on "ingest_audiences_report" tell them apart.
    for (const auto& features : feature_sets) {
        const dr::DataRoom v3 = compiled(3, features);
        const dr::DataRoom v4 = compiled(4, features);
        // ASSERT stops this feature set before the element-wise loop, which indexes both lists by
        // the same position.
        ASSERT_EQ(ids(v3), ids(v4));
        for (std::size_t i = 0; i < v3.initial_configuration->elements.size(); ++i) {
            const auto& a = v3.initial_configuration->elements[i];
            // Only the data partner's permission element may differ between versions 3 and 4.
            // Every other element must compare equal.
            if (a.id == users[DATA_PARTNER]) continue;
            EXPECT_TRUE(a == v4.initial_configuration->elements[i]) << a.id;
        }
    }
}

// The first resource of a room of `version` with `features` that the library does not embed: the
// archive, then the scripts in the order of their nodes.
std::optional<std::string> first_missing(unsigned version, const std::vector<std::string>& features) {
    // Uses the unpatched policy, checks the archive first, then only container nodes the features
    // enable, in node order. It returns just the first path not embedded, as compile is expected
    // to report it.
    const CompilerPolicy& policy = policy_of(version);
    if (!policy.find(policy.package_archive)) return std::string(policy.package_archive);
    const Features switches(features);
    for (const NodeRow& row : policy.nodes) {
        if (row.kind != NodeKind::Container || !holds(row.when, switches)) continue;
        const Script script = find_script(policy, row);
        if (!script.bytes) return std::string(script.directory) + std::string(row.script) + ".py";
    }
    return std::nullopt;
}

// Uses each version's own policy, not the patched one, so the refusal for a resource that is not
// embedded is seen.
TEST(AbMediaGraphByVersion, RefusedWhileAResourceIsNotEmbeddedAfterEveryOtherError) {
    const std::vector<std::string> features{"ENABLE_INSIGHTS"};
    for (unsigned version : {0u, 1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(testing::Message() << "v" << version);
        const CompilerPolicy& policy = policy_of(version);
        Room room;
        error::Result<dr::DataRoom> result = compile(version, policy, room.definition(), features);
        const auto missing = first_missing(version, features);
        // When every resource the features need is embedded, the same room must compile.
        if (!missing) {
            EXPECT_TRUE(result) << result.error().message;
            continue;
        }
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "RA-vazev compute version v" + std::to_string(version) +
                                              " cannot be compiled yet: its enclave resource " + *missing +
                                              " is not embedded");
        // Adding a role conflict, with no features, turns the error into the role message, so the
        // role check runs before the resource check.
        room.observers.push_back("adv@x");
        result = compile(version, policy, room.definition(), {});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "User adv@x cannot have multiple roles");
        // The role conflict stays in place, yet the attestation message is expected, so
        // attestation decoding is checked before roles.
        room.driver.attestation_proto_base64 = "!!";
        result = compile(version, policy, room.definition(), {});
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().message.starts_with("Failed to decode attestation specification: "));
    }
}

// ----- versions 0 and 1 --------------------------------------------------------------------------

bool has(const std::vector<std::string>& features, std::string_view flag) { return std::ranges::count(features, flag) > 0; }

// The element ids of a version 0 or 1 room, written out from the graph's description.
std::vector<std::string> plain_ids(const std::vector<std::string>& f) {
    // These three flags gate the optional blocks. The audiences block appears when any of
    // lookalike, remarketing or rule-based audiences is on.
    const bool lal = has(f, "ENABLE_LOOKALIKE_AUDIENCES");
    const bool download = has(f, "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD");
    const bool audiences = lal || has(f, "ENABLE_REMARKETING") || has(f, "ENABLE_RULE_BASED_AUDIENCES");
    std::vector<std::string> out{"config.json",
                                 "qj_media_dcr",
                                 "attestation_specification-driver",
                                 "attestation_specification-python",
                                 "audiences",
                                 "__validation_script",
                                 "__validation_check",
                                 "audiences_validation_config",
                                 "audiences_validation",
                                 "audiences_validation_log",
                                 "audiences_validation_report",
                                 "audiences_validation_check",
                                 "matching",
                                 "segments",
                                 "demographics",
                                 "embeddings",
                                 "audiences.json"};
    std::vector<std::string> containers;
    // Adds a script element and then its node, and records the node as a container for the debug
    // copies. The default suffix gives "<id>_script.py"; the ingestion nodes pass "_script".
    const auto node = [&](std::string id, std::string_view suffix = "_script.py") {
        out.push_back(id + std::string(suffix));
        out.push_back(id);
        containers.push_back(std::move(id));
    };
    // Ingestion order is demographics, segments, embeddings, audiences, matching. It is not the
    // leaf order above, and the report node follows all five.
    for (std::string_view dataset : {"demographics", "segments", "embeddings", "audiences", "matching"}) {
        node("ingest_" + std::string(dataset), "_script");
    }
    out.push_back("ingest_audiences_report");
    for (const char* id : {"compute_relevant_users", "compute_overlap", "compute_overlap_statistics", "get_data_attributes"}) node(id);
    if (lal) {
        for (const char* id : {"prepare_user_data", "score_users", "score_users_for_model_evaluation",
                               "estimate_audience_size_for_advertiser_lal", "estimate_audience_size_for_publisher_lal",
                               "get_lookalike_audience_statistics_id", "get_audience_user_list_for_publisher_lal",
                               "create_audience_user_list_lal", "run_create_audience_user_list_lal"}) {
            node(id);
        }
        // The advertiser's lookalike download node exists only with both lookalike audiences and
        // download on.
        if (download) node("get_audience_user_list_for_advertiser_lal");
    }
    if (has(f, "ENABLE_INSIGHTS")) node("compute_insights");
    if (audiences) {
        out.insert(out.end(), {"generate_audience.json", "lal_audience.json"});
        for (const char* id : {"get_audiences_for_advertiser", "get_audiences_for_publisher",
                               "get_audience_user_list_for_publisher", "create_audience_user_list",
                               "run_create_audience_user_list", "estimate_audience_size_for_advertiser",
                               "estimate_audience_size_for_publisher"}) {
            node(id);
        }
        if (download) node("get_audience_user_list_for_advertiser");
    }
    // The model quality report needs both lookalike audiences and model evaluation. The same flag
    // decides whether the service-account element exists.
    const bool quality = lal && has(f, "ENABLE_MODEL_PERFORMANCE_EVALUATION");
    if (quality) node("retrieve_model_quality_report");
    if (has(f, "ENABLE_DEBUG_MODE")) {
        // Debug mode appends a "_log" and a "_timer_report" element for every container, in the
        // order the containers were added, after all nodes.
        for (const std::string& c : containers) out.insert(out.end(), {c + "_log", c + "_timer_report"});
    }
    out.push_back("authentication_method");
    for (std::size_t role = 0; role < users.size(); ++role) {
        // The data partner's element exists only with ENABLE_DATA_PARTNER, and the service
        // account's only with the quality report.
        if (role == DATA_PARTNER && !has(f, "ENABLE_DATA_PARTNER")) continue;
        if (role == SERVICE_ACCOUNT && !quality) continue;
        out.emplace_back(users[role]);
    }
    return out;
}

// Copies feature_sets and adds two sets. One has remarketing, download and debug; the other
// combines every switch plain_ids reads except data partner.
const std::vector<std::vector<std::string>> plain_feature_sets = [] {
    auto sets = feature_sets;
    sets.push_back({"ENABLE_REMARKETING", "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD", "ENABLE_DEBUG_MODE"});
    sets.push_back({"ENABLE_LOOKALIKE_AUDIENCES", "ENABLE_INSIGHTS", "ENABLE_REMARKETING", "ENABLE_RULE_BASED_AUDIENCES",
                    "ENABLE_MODEL_PERFORMANCE_EVALUATION", "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD", "ENABLE_DEBUG_MODE"});
    return sets;
}();

TEST(AbMediaGraphByVersion, Versions0And1ElementIdsInOrder) {
    for (unsigned version : {0u, 1u}) {
        for (const auto& features : plain_feature_sets) {
            SCOPED_TRACE(testing::Message() << "v" << version << " with " << testing::PrintToString(features));
            EXPECT_EQ(ids(compiled(version, features)), plain_ids(features));
        }
    }
}

// The permissions of each role of a version 0 or 1 room, written out block by block.
std::vector<std::string> plain_permissions(const std::vector<std::string>& f, std::size_t role) {
    const bool debug = has(f, "ENABLE_DEBUG_MODE");
    const bool lal = has(f, "ENABLE_LOOKALIKE_AUDIENCES");
    const bool download = has(f, "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD");
    const bool audiences = lal || has(f, "ENABLE_REMARKETING") || has(f, "ENABLE_RULE_BASED_AUDIENCES");
    // The owner of the audiences leaf and its reports is the data partner when that feature is on,
    // otherwise the advertiser.
    const bool owner = has(f, "ENABLE_DATA_PARTNER") ? role == DATA_PARTNER : role == ADVERTISER;
    const bool A = role == ADVERTISER, P = role == PUBLISHER, O = role == OBSERVER, G = role == AGENCY,
               D = role == DATA_PARTNER, S = role == SERVICE_ACCOUNT;
    std::vector<std::string> out;
    const auto both = [&](bool to, const std::string& node) {
        if (to) out.insert(out.end(), {"E:" + node, "R:" + node});
    };
    const auto one = [&](bool to, std::string text) {
        if (to) out.push_back(std::move(text));
    };
    // No element without data partners; then the debug copies of every container node, which
    // plain_ids lists in order, each log followed by its timer report.
    if (D && !has(f, "ENABLE_DATA_PARTNER")) return out;
    if (debug) {
        const std::vector<std::string> all = plain_ids(f);
        for (std::size_t i = 0; i + 1 < all.size(); ++i) {
            // Finds adjacent pairs such as "ingest_matching_log" followed by
            // "ingest_matching_timer_report". Stripping the four characters of "_log" gives the
            // stem both share. Every role but the service account gets both pairs.
            if (all[i].ends_with("_log") && all[i + 1] == all[i].substr(0, all[i].size() - 4) + "_timer_report") {
                both(!S, all[i]);
                both(!S, all[i + 1]);
            }
        }
    }
    // B1
    one(!S, "RetrieveDataRoom");
    // Observers and data partners never get the status update permission.
    one(A || P || G, "UpdateStatus");
    one(!S, "RetrievePublished");
    both(!S, "compute_overlap_statistics");
    for (const char* leaf : {"matching", "segments", "demographics", "embeddings"}) one(P, std::string("L:") + leaf);
    one(!S, "AuditLog");
    // B2
    one(download ? A || P || G : P, "Development");
    // B3
    both(owner, "ingest_audiences_report");
    both(owner, "audiences_validation_report");
    one(owner, "L:audiences");
    // B4
    if (has(f, "ENABLE_INSIGHTS")) {
        // Every role but the service account may execute insights, but the data partner may not
        // retrieve the result.
        one(!S, "E:compute_insights");
        one(!S && !D, "R:compute_insights");
    }
    // B5, B6
    if (lal) {
        both(A || G, "run_create_audience_user_list_lal");
        both(P, "estimate_audience_size_for_publisher_lal");
        both(A || O || G, "estimate_audience_size_for_advertiser_lal");
        both(P, "get_audience_user_list_for_publisher_lal");
        both(A || P || G, "get_lookalike_audience_statistics_id");
        if (download) both(A || G, "get_audience_user_list_for_advertiser_lal");
    }
    // B7, B8
    if (audiences) {
        both(P, "get_audiences_for_publisher");
        both(P, "get_audience_user_list_for_publisher");
        both(P, "estimate_audience_size_for_publisher");
        // The data partner may execute the advertiser's audience listing but not retrieve its
        // result.
        one(A || O || G || D, "E:get_audiences_for_advertiser");
        one(A || O || G, "R:get_audiences_for_advertiser");
        one(A || G, "L:audiences.json");
        both(A || G, "run_create_audience_user_list");
        both(A || O || G, "estimate_audience_size_for_advertiser");
        both(A || G, "get_data_attributes");
        if (download) both(A || G, "get_audience_user_list_for_advertiser");
    }
    // B9
    if (lal && has(f, "ENABLE_MODEL_PERFORMANCE_EVALUATION")) {
        // Goes to the service account and, in debug mode, to every role. The latter then get a
        // second "RetrieveDataRoom" and "RetrievePublished" at the end of their lists.
        const bool to = S || debug;
        both(to, "retrieve_model_quality_report");
        one(to, "RetrieveDataRoom");
        one(to, "RetrievePublished");
    }
    return out;
}

TEST(AbMediaGraphByVersion, Versions0And1PermissionsPerRoleOverTheFeatureSwitches) {
    for (unsigned version : {0u, 1u}) {
        for (const auto& features : plain_feature_sets) {
            const dr::DataRoom room = compiled(version, features);
            for (std::size_t role = 0; role < users.size(); ++role) {
                SCOPED_TRACE(testing::Message() << "v" << version << " " << users[role] << " with "
                                                << testing::PrintToString(features));
                // Every role is checked, including roles whose element does not exist, which must
                // yield an empty list.
                EXPECT_EQ(permissions(room, users[role]), plain_permissions(features, role));
            }
        }
    }
    // Spelled out once: the advertiser of a room with data partners and the publisher of a bare room.
    EXPECT_EQ(permissions(compiled(0, {"ENABLE_DATA_PARTNER", "ENABLE_REMARKETING"}), users[ADVERTISER]),
              (std::vector<std::string>{"RetrieveDataRoom", "UpdateStatus", "RetrievePublished",
                                        "E:compute_overlap_statistics", "R:compute_overlap_statistics", "AuditLog",
                                        "E:get_audiences_for_advertiser", "R:get_audiences_for_advertiser",
                                        "L:audiences.json", "E:run_create_audience_user_list",
                                        "R:run_create_audience_user_list", "E:estimate_audience_size_for_advertiser",
                                        "R:estimate_audience_size_for_advertiser", "E:get_data_attributes",
                                        "R:get_data_attributes"}));
    EXPECT_EQ(permissions(compiled(1, {}), users[PUBLISHER]),
              (std::vector<std::string>{"RetrieveDataRoom", "UpdateStatus", "RetrievePublished",
                                        "E:compute_overlap_statistics", "R:compute_overlap_statistics", "L:matching",
                                        "L:segments", "L:demographics", "L:embeddings", "AuditLog", "Development"}));
}

const cc::StaticImage& image_of(const dr::DataRoom& room, std::string_view id) {
    // Returned when the element is absent or its configuration does not decode, so callers always
    // get a reference.
    static const cc::StaticImage none;
    const auto* e = element(room, id);
    if (!e) return none;
    const auto& branch = proto::get<dr::ComputeNodeBranch>(proto::get<dr::ComputeNode>(e->element).node);
    // The decoded image is kept in a static map keyed by id, so the returned reference outlives
    // the local config. A later call for the same id, even on another room, overwrites that entry.
    static std::map<std::string, cc::StaticImage> decoded;
    auto config = proto::decode_length_prefixed<cc::ContainerWorkerConfiguration>(branch.config);
    if (!config) return none;
    // std::get throws bad_variant_access if the worker configuration is not a static image.
    return decoded[std::string(id)] = std::get<cc::StaticImage>(config->configuration);
}

std::vector<std::string> dependencies_of(const dr::DataRoom& room, std::string_view id) {
    const auto* e = element(room, id);
    // The "(absent)" marker makes a comparison fail visibly rather than match an empty list.
    if (!e) return {"(absent)"};
    return proto::get<dr::ComputeNodeBranch>(proto::get<dr::ComputeNode>(e->element).node).dependencies;
}

std::vector<std::string> mounts_of(const dr::DataRoom& room, std::string_view id) {
    std::vector<std::string> out;
    // Each mount becomes "path<dependency", for example "ingest.py<ingest_demographics_script".
    for (const auto& m : image_of(room, id).mount_points) out.push_back(m.path + "<" + m.dependency);
    return out;
}

// How the nodes of versions 0 and 1 run: "python3" on their script, the ingestion nodes reading
// the leaves (audiences as validated, after the check), the report copied from the audiences
// ingestion.
TEST(AbMediaGraphByVersion, Versions0And1NodesRunPython3OnTheirMounts) {
    const std::vector<std::string> features{"ENABLE_LOOKALIKE_AUDIENCES", "ENABLE_REMARKETING"};
    struct Case {
        std::string_view node;
        std::vector<std::string> command;
        std::vector<std::string> mounts;
        std::vector<std::string> dependencies;  // empty: the mounted nodes
    };
    // The ingest_audiences case mounts the validated audiences rather than the raw leaf. It also
    // depends on "audiences_validation_check", which it does not mount, so its dependencies are
    // listed explicitly.
    const std::vector<Case> cases{
        {"ingest_demographics", {"python3", "/input/ingest.py"},
         {"ingest.py<ingest_demographics_script", "demographics<demographics", "qj_media_dcr.tar.gz<qj_media_dcr",
          "config.json<config.json"}, {}},
        {"ingest_audiences", {"python3", "/input/ingest.py"},
         {"ingest.py<ingest_audiences_script", "audiences<audiences_validation", "qj_media_dcr.tar.gz<qj_media_dcr",
          "config.json<config.json"},
         {"ingest_audiences_script", "audiences_validation", "qj_media_dcr", "config.json", "audiences_validation_check"}},
        {"ingest_matching", {"python3", "/input/ingest.py"},
         {"ingest.py<ingest_matching_script", "ingest_audiences<ingest_audiences", "matching<matching",
          "qj_media_dcr.tar.gz<qj_media_dcr", "config.json<config.json"}, {}},
        {"ingest_audiences_report", {"cp", "/input/upstream/report.json", "/output/report.json"},
         {"upstream<ingest_audiences"}, {}},
        {"compute_relevant_users", {"python3", "/input/run.py"},
         {"run.py<compute_relevant_users_script.py", "ingest_embeddings<ingest_embeddings",
          "ingest_segments<ingest_segments", "ingest_matching<ingest_matching", "qj_media_dcr.tar.gz<qj_media_dcr"}, {}},
        {"get_audiences_for_publisher", {"python3", "/input/view.py"},
         {"view.py<get_audiences_for_publisher_script.py", "audiences.json<audiences.json", "config.json<config.json",
          "qj_media_dcr.tar.gz<qj_media_dcr"}, {}},
        {"get_audience_user_list_for_publisher_lal", {"python3", "/input/run.py"},
         {"run.py<get_audience_user_list_for_publisher_lal_script.py", "audiences.json<audiences.json",
          "lal_audience.json<lal_audience.json", "create_audience_user_list_lal<create_audience_user_list_lal",
          "qj_media_dcr.tar.gz<qj_media_dcr", "config.json<config.json", "compute_overlap<compute_overlap"}, {}},
        {"create_audience_user_list", {"python3", "/input/run.py"},
         {"run.py<create_audience_user_list_script.py", "compute_overlap<compute_overlap",
          "ingest_matching<ingest_matching", "ingest_demographics<ingest_demographics",
          "ingest_segments<ingest_segments", "ingest_embeddings<ingest_embeddings", "qj_media_dcr.tar.gz<qj_media_dcr",
          "generate_audience.json<generate_audience.json", "compute_relevant_users<compute_relevant_users",
          "config.json<config.json"}, {}},
    };
    for (unsigned version : {0u, 1u}) {
        const dr::DataRoom room = compiled(version, features);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "v" << version << " " << c.node);
            const cc::StaticImage& image = image_of(room, c.node);
            EXPECT_EQ(image.command, c.command);
            EXPECT_EQ(mounts_of(room, c.node), c.mounts);
            std::vector<std::string> dependencies = c.dependencies;
            // An empty list in a case means the dependencies are the mounted nodes in mount order.
            if (dependencies.empty()) {
                for (const auto& m : image.mount_points) dependencies.push_back(m.dependency);
            }
            EXPECT_EQ(dependencies_of(room, c.node), dependencies);
            EXPECT_EQ(image.output_path, "/output");
            // Without debug mode only the "cp" report node keeps its logs, on error and on success
            // alike.
            const bool copy = c.command[0] == "cp";
            EXPECT_EQ(image.enable_logs_on_error, copy);
            EXPECT_EQ(image.enable_logs_on_success, copy);
            EXPECT_FALSE(image.minimum_container_memory_size);
        }
        // Without remarketing or rule-based audiences the lookalike get node mounts no overlap;
        // in debug mode every node keeps its logs.
        const dr::DataRoom bare = compiled(version, {"ENABLE_LOOKALIKE_AUDIENCES", "ENABLE_DEBUG_MODE"});
        EXPECT_EQ(mounts_of(bare, "get_audience_user_list_for_publisher_lal").size(), 6u);
        EXPECT_TRUE(image_of(bare, "ingest_matching").enable_logs_on_success);
        // The timer copy runs under sh with "|| :" so that when no timer report was written, the
        // copy's failure does not fail the node.
        EXPECT_EQ(image_of(bare, "ingest_matching_timer_report").command,
                  (std::vector<std::string>{"sh", "-c", "cp /input/upstream/timer_report.csv /output/ 2> /dev/null || :"}));
    }
}

// The leaves of versions 0 and 1: the five uploaded datasets carry the publish rate limit when
// the room has it, "audiences.json" and the parameters never; a hashed matching id makes the
// audiences' "matching_id" column a SHA-256 hash whatever the stated format; "config.json" holds
// the switches of the room's features.
TEST(AbMediaGraphByVersion, Versions0And1LeavesRulesAndSettings) {
    struct Leaf {
        std::string_view id;
        bool required;
        bool rate_limited;
    };
    // Each leaf's expected required flag and whether it may carry the publish rate limit.
    const std::vector<Leaf> leaves{{"audiences", true, true},       {"matching", true, true},
                                   {"segments", false, true},       {"demographics", false, true},
                                   {"embeddings", false, true},     {"audiences.json", false, false},
                                   {"generate_audience.json", true, false}, {"lal_audience.json", true, false}};
    for (unsigned version : {0u, 1u}) {
        for (bool limited : {false, true}) {
            SCOPED_TRACE(testing::Message() << "v" << version << (limited ? " rate-limited" : ""));
            std::vector<std::string> features{"ENABLE_REMARKETING", "ENABLE_HIDE_ABSOLUTE_AUDIENCE_SIZES"};
            if (limited) features.emplace_back("ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET");
            Room room;
            RoomDefinition definition = room.definition();
            // A window of 60 seconds and a count of 0 are expected back verbatim in the node's
            // rate-limiting config.
            definition.rate_limit_publish_data_window_seconds = 60;
            definition.rate_limit_publish_data_num_per_window = 0;
            definition.matching_id_format = models::format_types::v0::FormatType::Email;
            // Tying hashing to the rate-limit switch lets the two iterations cover both values of
            // each.
            definition.hash_matching_id = limited;
            error::Result<dr::DataRoom> result = compile(version, with_stand_in(version), definition, features);
            ASSERT_TRUE(result) << result.error().message;
            for (const Leaf& leaf : leaves) {
                SCOPED_TRACE(std::string(leaf.id));
                const auto* e = element(*result, leaf.id);
                ASSERT_NE(e, nullptr);
                const auto& node = proto::get<dr::ComputeNode>(e->element);
                // Some of these ids are leaves and others parameters. The required flag is read
                // from whichever the node is.
                if (const auto* l = proto::get_if<dr::ComputeNodeLeaf>(&node.node)) EXPECT_EQ(l->is_required, leaf.required);
                else EXPECT_EQ(proto::get<dr::ComputeNodeParameter>(node.node).is_required, leaf.required);
                if (leaf.rate_limited && limited) {
                    EXPECT_EQ(node.rate_limiting, (dr::RateLimitingConfig{dr::WindowRateLimitingConfig{60, 0}}));
                } else {
                    EXPECT_FALSE(node.rate_limiting);
                }
            }
            const std::string rules = static_content(*result, "audiences_validation_config");
            // Hashing turns the audiences' "matching_id" column into HASH_SHA256_HEX although the
            // stated format is Email; without hashing it stays EMAIL.
            EXPECT_NE(rules.find(limited ? R"({"name":"matching_id","formatType":"HASH_SHA256_HEX")"
                                         : R"({"name":"matching_id","formatType":"EMAIL")"),
                      std::string::npos)
                << rules;
            // Only remarketing and hidden absolute sizes are true. The rate limit and hashing
            // leave no trace in config.json.
            EXPECT_EQ(static_content(*result, "config.json"),
                      R"({"modelEvaluation":null,"enableDebugMode":false,"enableRemarketing":true,"enableInsights":false,)"
                      R"("enableLookalikeAudiences":false,"enableHideAbsoluteAudienceSizes":true,"enableRuleBasedAudiences":false})");
        }
    }
}

// What tells the versions apart, one row per version.
TEST(AbMediaGraphByVersion, VersionDifferencesFrom0To7) {
    struct Row {
        unsigned version;
        Layout layout;
        std::string_view archive;
        std::string_view get_script_directory;            // where the publisher's user-list script is read
        std::string_view first_command;                   // the program "compute_overlap" runs
        std::size_t validated_leaves;                     // leaves followed by a validation
        bool ingest_report_node;
    };
    // Versions 0 and 1 use the plain layout, validate only the audiences and have the ingest
    // report node. The later versions run "bash" and validate four leaves.
    const std::vector<Row> table{
        {0, Layout::Plain, "scripts/ab_media/v0/qj_media_dcr.tar.gz", "scripts/ab_media/v0/", "python3", 1, true},
        {1, Layout::Plain, "scripts/ab_media/v1/qj_media_dcr.tar.gz", "scripts/ab_media/v1/", "python3", 1, true},
        {2, Layout::Environment, "scripts/ab_media/v2/qj_media_dcr.tar.gz", "scripts/ab_media/v6/", "bash", 4, false},
        {5, Layout::Environment, "scripts/ab_media/v4/qj_media_dcr.tar.gz", "scripts/ab_media/v6/", "bash", 4, false},
        {7, Layout::Environment, "scripts/ab_media/v7/qj_media_dcr.tar.gz", "scripts/ab_media/v7/", "bash", 4, false},
    };
    const std::vector<std::string> features{"ENABLE_REMARKETING", "ENABLE_DATA_PARTNER"};
    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << "v" << row.version);
        const CompilerPolicy& policy = policy_of(row.version);
        EXPECT_EQ(policy.layout, row.layout);
        EXPECT_EQ(policy.package_archive, row.archive);
        const dr::DataRoom room = compiled(row.version, features);
        // Looks the row up in the policy's node table by id through the NodeRow::id projection.
        const auto at = std::ranges::find(policy.nodes, "get_audience_user_list_for_publisher", &NodeRow::id);
        ASSERT_NE(at, policy.nodes.end());
        EXPECT_EQ(find_script(policy, *at).directory, row.get_script_directory);
        const auto& command = image_of(room, "compute_overlap").command;
        ASSERT_FALSE(command.empty());
        EXPECT_EQ(command[0], row.first_command);
        std::size_t validated = 0;
        for (std::string_view leaf : {"audiences", "matching", "segments", "demographics"}) {
            // Counts the four leaves that have a "<leaf>_validation" element; each bool adds 0 or
            // 1.
            validated += element(room, std::string(leaf) + "_validation") != nullptr;
        }
        EXPECT_EQ(validated, row.validated_leaves);
        EXPECT_EQ(element(room, "ingest_audiences_report") != nullptr, row.ingest_report_node);
        // The package environment report exists exactly in the environment layout.
        EXPECT_EQ(element(room, "qj_media_dcr_python_env_report") != nullptr, row.layout == Layout::Environment);
        // The audiences' rows are unique pairs from version 2 on; versions 0 and 1 have no table rule.
        const std::string rules = static_content(room, "audiences_validation_config");
        EXPECT_NE(rules.find(R"({"name":"audience_type","formatType":"STRING","allowNull":false)"), std::string::npos) << rules;
        // Only the plain layout's rules end with an empty "table" object.
        EXPECT_EQ(rules.ends_with(R"("table":{}}})"), row.layout == Layout::Plain) << rules;
        // The data partner's report rows: versions 0 and 1 have the node and grant it always.
        const auto partner = permissions(room, users[DATA_PARTNER]);
        // Versions 0 to 3 grant the data partner the ingest report once; later versions do not.
        EXPECT_EQ(std::ranges::count(partner, "E:ingest_audiences_report"), row.version <= 3 ? 1 : 0);
    }
    // Versions 0 and 1 compiled from equal inputs differ in the archive and in the scripts version 1
    // has of its own.
    for (const auto& features_ : plain_feature_sets) {
        const dr::DataRoom v0 = compiled(0, features_);
        const dr::DataRoom v1 = compiled(1, features_);
        ASSERT_EQ(ids(v0), ids(v1));
        std::vector<std::string> differing;
        for (std::size_t i = 0; i < v0.initial_configuration->elements.size(); ++i) {
            const auto& a = v0.initial_configuration->elements[i];
            if (!(a == v1.initial_configuration->elements[i])) differing.push_back(a.id);
        }
        // Besides the archive node, a "get_audience_user_list_for_*_script.py" element must differ
        // only when version 1's script bytes differ from version 0's or version 1 has none.
        std::vector<std::string> expected{"qj_media_dcr"};
        for (const auto& id : ids(v0)) {
            if (!id.starts_with("get_audience_user_list_for_") || !id.ends_with("_script.py")) continue;
            // Removes the ten characters of "_script.py" to get the node id, e.g.
            // "get_audience_user_list_for_publisher_script.py" gives
            // "get_audience_user_list_for_publisher".
            const std::string node = id.substr(0, id.size() - 10);
            const auto row = std::ranges::find(plain_node_table, node, &NodeRow::id);
            const auto v1_script = find_script(v1::policy, *row).bytes;
            if (find_script(v0::policy, *row).bytes != v1_script || !v1_script) expected.push_back(id);
        }
        EXPECT_EQ(differing, expected) << testing::PrintToString(features_);
    }
}

}  // namespace
}  // namespace vob::ab_media::compiler
