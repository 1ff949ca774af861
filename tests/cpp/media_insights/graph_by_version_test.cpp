// Media-insights compute versions 0 to 3 on the shared graph: the elements in order, the
// permissions of every role over the feature switches, the differences between the versions, and
// the refusal of a room whose enclave resources are not embedded. The resources are stood in for
// by their names, so the graph is seen whole while the package archives are not embedded.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/compiled_room.hpp"
#include "vob/media_insights/versions.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/static_content.hpp"

namespace {

using namespace vob;
namespace dr = proto::data_room;
namespace cc = proto::compute_container;
namespace graph = media_insights::graph;
using namespace compiled_room;

// Every resource stands in as its node's name.
std::optional<std::string_view> named(std::string_view node) { return node; }

// Takes the Nth of the four version policies, chosen at compile time, and replaces its resource
// lookup. Every node's resource is then present and equal to the node's name.
template <unsigned N>
graph::GraphPolicy with_named_resources() {
    graph::GraphPolicy p = std::get<N>(std::tuple{media_insights::v0::policy, media_insights::v1::policy,
                                                   media_insights::v2::policy, media_insights::v3::policy});
    p.resource = named;
    return p;
}

template <unsigned N>
media_insights::records::MediaInsightsCompute<N> compute() {
    media_insights::records::MediaInsightsCompute<N> c;
    c.id = "room";
    c.name = "Room";
    c.main_publisher_email = "pub";
    c.main_advertiser_email = "adv";
    c.publisher_emails = {"pub"};
    c.advertiser_emails = {"adv"};
    c.observer_emails = {"obs"};
    c.agency_emails = {"agy"};
    if constexpr (N >= 2) c.data_partner_emails = std::vector<std::string>{"dp"};
    c.matching_id_format = models::format_types::v0::FormatType::Email;
    c.authentication_root_certificate_pem = "PEM";
    c.driver_enclave_specification = {"driver", "AA==", 1};  // one empty attestation specification
    c.python_enclave_specification = {"python", "AA==", 2};
    return c;
}

// Holds the compile result. elements() and the conversion both dereference it, so callers check
// room first. The conversion lets a Compiled be passed where a const data room is expected.
struct Compiled {
    error::Result<dr::DataRoom> room;
    const std::vector<dr::ConfigurationElement>& elements() const { return room->initial_configuration->elements; }
    operator const dr::DataRoom&() const { return *room; }
};

// Defaults to the shared record and the named-resource policy; tests pass their own record or
// policy to change either one.
template <unsigned N>
Compiled compile(const std::vector<std::string>& features, media_insights::records::MediaInsightsCompute<N> c = compute<N>(),
                 graph::GraphPolicy policy = with_named_resources<N>()) {
    return {graph::GraphCode<N>::compile(policy, c, features, {})};
}

// Maps a run-time version to the template; any value above 2 compiles version 3.
Compiled compile_version(unsigned version, const std::vector<std::string>& features) {
    switch (version) {
        case 0: return compile<0>(features);
        case 1: return compile<1>(features);
        case 2: return compile<2>(features);
        default: return compile<3>(features);
    }
}

// The permissions of every user-permission element, by element id.
std::map<std::string, std::vector<std::string>> permissions(const Compiled& c) {
    // Keyed by element id, so the map is ordered by id while each list keeps the permissions in
    // the room's order.
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& e : c.elements()) {
        // Elements of any other kind are skipped.
        if (const auto* user = vob::proto::get_if<dr::UserPermission>(&e.element)) {
            out[e.id] = compiled_room::permission_names(*user);
        }
    }
    return out;
}

// A node's script element followed by the node, the order in which the expected graphs list them.
std::vector<std::string> script_pair(std::string_view node) { return {std::string(node) + "_script.py", std::string(node)}; }

// The elements every room of versions 0 to 3 starts with, up to "compute_overlap_statistics".
std::vector<std::string> common_head() {
    // Thirty-three ids in graph order. The ingest scripts carry no .py suffix, while the later
    // scripts do.
    return {"lm_dcr_config.json",
            "qj_media_dcr",
            "attestation_specification-driver",
            "attestation_specification-python",
            "audiences",
            "__validation_script",
            "__validation_check",
            "audiences_validation_config",
            "audiences_validation",
            "audiences_validation_report",
            "audiences_validation_check",
            "matching",
            "segments",
            "demographics",
            "embeddings",
            "activated_audiences.json",
            "ingest_demographics_script",
            "ingest_demographics",
            "ingest_segments_script",
            "ingest_segments",
            "ingest_embeddings_script",
            "ingest_embeddings",
            "ingest_audiences_script",
            "ingest_audiences",
            "ingest_matching_script",
            "ingest_matching",
            "ingest_audiences_report",
            "compute_relevant_users_script.py",
            "compute_relevant_users",
            "overlap_basic_script.py",
            "overlap_basic",
            "compute_overlap_statistics_script.py",
            "compute_overlap_statistics"};
}

// Concatenates any number of ranges in argument order through a fold expression; each part is
// taken by value.
template <class... Parts>
std::vector<std::string> join(Parts... parts) {
    std::vector<std::string> out;
    (out.insert(out.end(), parts.begin(), parts.end()), ...);
    return out;
}

// The role permissions every version ends with, in the expected order: advertiser, publisher,
// observer, agency.
const std::vector<std::string> four_users{"permission_advertiser_adv", "permission_publisher_pub", "permission_observer_obs",
                                          "permission_agency_agy"};

TEST(MediaInsightsGraphByVersion, WithoutFeaturesEveryVersionHasTheBaseGraph) {
    // With no switches, only the head, the authentication method and the four role permissions
    // remain, the same in every version. The room's description is the record's name.
    for (unsigned v = 0; v <= 3; ++v) {
        const Compiled c = compile_version(v, {});
        ASSERT_TRUE(c.room) << v << ": " << c.room.error().message;
        // The ids are compared as vectors, so their order is checked as well as the set.
        EXPECT_EQ(ids(c), join(common_head(), std::vector<std::string>{"authentication_method"}, four_users)) << v;
        EXPECT_EQ(c.room->description, "Room");
    }
}

TEST(MediaInsightsGraphByVersion, EveryPipelineOnGivesTheWholeGraphInOrder) {
    // The seven switches turn on every pipeline. Versions 0 and 1 still leave out the download and
    // the data partner.
    const std::vector<std::string> all{"ENABLE_LOOKALIKE", "ENABLE_INSIGHTS", "ENABLE_RETARGETING",
                                       "ENABLE_MODEL_PERFORMANCE_EVALUATION", "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD",
                                       "ENABLE_EXCLUSION_TARGETING", "ENABLE_DATA_PARTNER"};
    // Three script pairs, then the user list with its script and its request element in between.
    const auto audience_block = join(script_pair("get_audiences_for_advertiser"), script_pair("get_audiences_for_publisher"),
                                     script_pair("compute_available_audiences"),
                                     std::vector<std::string>{"get_audience_user_list_script.py", "requested_audience.json",
                                                              "get_audience_user_list"});
    const auto download = std::vector<std::string>{"get_audience_user_list_for_advertiser_script.py", "requested_audience.json",
                                                   "get_audience_user_list_for_advertiser"};
    const auto early_lookalike = join(script_pair("prepare_training_data"), script_pair("score_users"),
                                      script_pair("persist_lookalike_audience_users"));
    // Version 3's lookalike adds score_users_for_model_evaluation between scoring and persisting.
    const auto late_lookalike = join(script_pair("prepare_training_data"), script_pair("score_users"),
                                     script_pair("score_users_for_model_evaluation"),
                                     script_pair("persist_lookalike_audience_users"));
    const auto tail = join(script_pair("retrieve_model_quality_report"), std::vector<std::string>{"authentication_method"},
                           four_users);
    const std::vector<std::string> partner{"permission_data_partner_dp"};
    const std::vector<std::string> service{"permission_kelvarion_service-account@kelvarion.com"};
    // Versions 0 and 1 give the same graph. Version 2 adds the advertiser download before the tail
    // and the data partner's permission after it. Version 3 also takes the late lookalike block
    // and a service account's permission.
    const struct {
        unsigned version;
        std::vector<std::string> expected;
    } cases[] = {
        {0, join(common_head(), early_lookalike, script_pair("compute_insights"), audience_block, tail)},
        {1, join(common_head(), early_lookalike, script_pair("compute_insights"), audience_block, tail)},
        {2, join(common_head(), early_lookalike, script_pair("compute_insights"), audience_block, download, tail, partner)},
        {3, join(common_head(), late_lookalike, script_pair("compute_insights"), audience_block, download, tail, partner,
                 service)},
    };
    for (const auto& c : cases) {
        const Compiled compiled = compile_version(c.version, all);
        ASSERT_TRUE(compiled.room) << c.version << ": " << compiled.room.error().message;
        EXPECT_EQ(ids(compiled), c.expected) << c.version;
    }
}

TEST(MediaInsightsGraphByVersion, DebugNodesFollowEveryContainerAddedThroughTheBuilder) {
    for (unsigned v = 0; v <= 3; ++v) {
        // Debug mode adds a log and a timer report after each of the eight containers listed
        // below, all after the common head. ingest_audiences_report gets none, and its image is
        // the plain copy checked at the end.
        const Compiled c = compile_version(v, {"ENABLE_DEBUG_MODE"});
        ASSERT_TRUE(c.room) << v;
        std::vector<std::string> debug;
        for (const char* n : {"ingest_demographics", "ingest_segments", "ingest_embeddings", "ingest_audiences",
                              "ingest_matching", "compute_relevant_users", "overlap_basic", "compute_overlap_statistics"}) {
            debug.push_back(std::string(n) + "_log");
            debug.push_back(std::string(n) + "_timer_report");
        }
        EXPECT_EQ(ids(c), join(common_head(), debug, std::vector<std::string>{"authentication_method"}, four_users)) << v;
        const auto granted = permissions(c);
        for (const auto& user : four_users) {
            // at throws when a role has no permission element, which fails the test.
            const auto& list = granted.at(user);
            // Eight containers with two debug nodes each give 16 nodes and 32 execute or retrieve
            // grants, which lead every role's list. Index 0 is the first log, and index 31 is the
            // last timer report.
            ASSERT_GE(list.size(), 32U);
            EXPECT_EQ(list[0], "execute:ingest_demographics_log") << v;
            EXPECT_EQ(list[31], "retrieve:compute_overlap_statistics_timer_report") << v;
        }
        // Debug mode also turns on logs for successful runs of a container.
        EXPECT_TRUE(image(c, "ingest_segments").enable_logs_on_success);
        EXPECT_EQ(image(c, "ingest_audiences_report").command,
                  (std::vector<std::string>{"cp", "/input/upstream/report.json", "/output/report.json"}));
    }
}

// The permissions of each role over the feature switches: the early table of versions 0 and 1
// (base permissions in their own order), the grouped table of versions 2 and 3.
TEST(MediaInsightsGraphByVersion, PermissionsPerRoleFollowTheVersionsTables) {
    using L = std::vector<std::string>;
    // The early base lists differ per role in content and order. Here status follows datasets,
    // while the grouped base puts it before datasets, and the observer has no status in either
    // table.
    const L early_base_publisher{"room", "datasets", "status", "execute:compute_overlap_statistics",
                                 "retrieve:compute_overlap_statistics", "leaf:matching", "leaf:segments", "leaf:demographics",
                                 "leaf:embeddings", "audit", "development"};
    const L early_base_advertiser{"room", "datasets", "status", "execute:compute_overlap_statistics",
                                  "retrieve:compute_overlap_statistics", "leaf:audiences",
                                  "execute:audiences_validation_report", "retrieve:audiences_validation_report",
                                  "execute:ingest_audiences_report", "retrieve:ingest_audiences_report", "audit"};
    const L early_base_agency{"room", "datasets", "status", "execute:compute_overlap_statistics",
                              "retrieve:compute_overlap_statistics", "execute:ingest_audiences_report",
                              "retrieve:ingest_audiences_report", "audit"};
    const L early_base_observer{"room", "datasets", "execute:compute_overlap_statistics",
                                "retrieve:compute_overlap_statistics", "audit"};
    const L grouped_base{"room", "status", "datasets", "execute:compute_overlap_statistics",
                         "retrieve:compute_overlap_statistics"};
    const L grouped_observer{"room", "datasets", "execute:compute_overlap_statistics",
                             "retrieve:compute_overlap_statistics", "audit"};
    // These grants go to whoever holds the audiences: the advertiser in a version 2 room without
    // switches, and the data partner in a version 3 room with the data partner switch on.
    const L audience_owner{"execute:ingest_audiences_report", "retrieve:ingest_audiences_report",
                           "execute:audiences_validation_report", "retrieve:audiences_validation_report", "leaf:audiences"};
    const L publisher_leaves{"leaf:matching", "leaf:segments", "leaf:demographics", "leaf:embeddings"};
    const L model_quality{"execute:retrieve_model_quality_report", "retrieve:retrieve_model_quality_report"};
    const L quality_features{"ENABLE_LOOKALIKE", "ENABLE_MODEL_PERFORMANCE_EVALUATION"};

    // In version 2 the observer gets the model-quality grants when lookalike and evaluation are
    // on. In version 3 those grants go to the service account instead, ahead of its room and
    // datasets grants. With exclusion targeting, version 3 gives the publisher six audience grants
    // that version 2 does not.
    const struct {
        unsigned version;
        std::vector<std::string> features;
        std::string user;
        L expected;
    } cases[] = {
        {0, {}, "permission_advertiser_adv", early_base_advertiser},
        {1, {}, "permission_publisher_pub", early_base_publisher},
        {1, {}, "permission_agency_agy", early_base_agency},
        {0, {}, "permission_observer_obs", early_base_observer},
        {0, {"ENABLE_RETARGETING"}, "permission_advertiser_adv",
         join(early_base_advertiser, L{"leaf:activated_audiences.json", "execute:compute_available_audiences",
                                       "retrieve:compute_available_audiences", "execute:get_audiences_for_advertiser",
                                       "retrieve:get_audiences_for_advertiser"})},
        {1, {"ENABLE_RETARGETING"}, "permission_observer_obs",
         join(early_base_observer, L{"execute:compute_available_audiences"})},
        {1, {"ENABLE_INSIGHTS"}, "permission_observer_obs",
         join(early_base_observer, L{"execute:compute_insights", "retrieve:compute_insights"})},
        {0, quality_features, "permission_observer_obs",
         join(early_base_observer, L{"execute:compute_available_audiences"}, model_quality)},
        // A switch of a later version has no effect on an early room.
        {1, {"ENABLE_DATA_PARTNER", "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD"}, "permission_advertiser_adv",
         early_base_advertiser},
        {2, {}, "permission_advertiser_adv", join(grouped_base, L{"audit"}, audience_owner)},
        {3, {}, "permission_publisher_pub", join(grouped_base, publisher_leaves, L{"audit", "development"})},
        {2, {"ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD"}, "permission_agency_agy", join(grouped_base, L{"audit", "development"})},
        {3, {"ENABLE_DATA_PARTNER"}, "permission_advertiser_adv", join(grouped_base, L{"audit"})},
        {3, {"ENABLE_DATA_PARTNER"}, "permission_data_partner_dp", join(grouped_observer, audience_owner)},
        {2, quality_features, "permission_observer_obs",
         join(grouped_observer, L{"execute:compute_available_audiences", "execute:get_audiences_for_advertiser",
                                  "retrieve:get_audiences_for_advertiser"},
              model_quality)},
        {3, quality_features, "permission_observer_obs",
         join(grouped_observer, L{"execute:compute_available_audiences", "execute:get_audiences_for_advertiser",
                                  "retrieve:get_audiences_for_advertiser"})},
        {3, quality_features, "permission_kelvarion_service-account@kelvarion.com",
         join(model_quality, L{"room", "datasets"})},
        {3, {"ENABLE_EXCLUSION_TARGETING"}, "permission_publisher_pub",
         join(grouped_base, publisher_leaves, L{"audit", "development"},
              L{"execute:get_audiences_for_publisher", "retrieve:get_audiences_for_publisher",
                "execute:get_audience_user_list", "retrieve:get_audience_user_list",
                "execute:compute_available_audiences", "execute:get_audiences_for_advertiser"})},
        // Exclusion targeting is unknown to version 2.
        {2, {"ENABLE_EXCLUSION_TARGETING"}, "permission_publisher_pub",
         join(grouped_base, publisher_leaves, L{"audit", "development"})},
    };
    for (const auto& c : cases) {
        const Compiled compiled = compile_version(c.version, c.features);
        ASSERT_TRUE(compiled.room) << c.version << ": " << compiled.room.error().message;
        const auto granted = permissions(compiled);
        // Fails with the version and user when a role has no permission element at all.
        ASSERT_TRUE(granted.contains(c.user)) << c.version << " " << c.user;
        EXPECT_EQ(granted.at(c.user), c.expected) << "v" << c.version << " " << c.user;
    }
    // The early rooms know four roles: no data partner and no service account.
    const auto early = permissions(compile_version(1, {"ENABLE_DATA_PARTNER", "ENABLE_LOOKALIKE",
                                                       "ENABLE_MODEL_PERFORMANCE_EVALUATION"}));
    EXPECT_EQ(early.size(), 4U);
}

// What differs between the versions, one row per difference.
TEST(MediaInsightsGraphByVersion, VersionDifferences) {
    using L = std::vector<std::string>;
    // Five switches that turn on the audience and model pipelines. Insights and debug stay off,
    // which the expected configurations show as enableInsights and enableDebugMode false.
    const L pipelines{"ENABLE_LOOKALIKE", "ENABLE_RETARGETING", "ENABLE_EXCLUSION_TARGETING",
                      "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD", "ENABLE_MODEL_PERFORMANCE_EVALUATION"};
    // Mount lists as the mounts helper gives them, in order. In versions 0 to 2, the
    // available-audiences node mounts overlap_basic and score_users ahead of the package, and the
    // user list mounts no ingest_matching.
    const L overlap_first{"run.py<-compute_available_audiences_script.py", "overlap_basic", "score_users",
                          "qj_media_dcr.tar.gz<-qj_media_dcr", "lm_dcr_config.json"};
    const L user_list_without_matching{"run.py<-get_audience_user_list_script.py", "activated_audiences.json",
                                       "requested_audience.json", "qj_media_dcr.tar.gz<-qj_media_dcr",
                                       "lm_dcr_config.json", "persist_lookalike_audience_users", "overlap_basic"};
    // Version 1 adds hideAbsoluteValuesFromInsights to the configuration, and version 3 adds
    // enableExclusionTargeting. Version 3 also mounts ingest_matching in both audience nodes,
    // moves overlap_basic after the configuration, and lets the quality report mount
    // score_users_for_model_evaluation.
    const struct {
        unsigned version;
        L available;
        L user_list;
        L quality;
        std::string configuration;
    } cases[] = {
        {0, overlap_first, user_list_without_matching,
         {"run.py<-retrieve_model_quality_report_script.py", "score_users", "qj_media_dcr.tar.gz<-qj_media_dcr",
          "lm_dcr_config.json"},
         R"({"modelEvaluation":null,"enableDebugMode":false,"enableRetargeting":true,"enableInsights":false,)"
         R"("enableLookalike":true})"},
        {1, overlap_first, user_list_without_matching,
         {"run.py<-retrieve_model_quality_report_script.py", "score_users", "qj_media_dcr.tar.gz<-qj_media_dcr",
          "lm_dcr_config.json"},
         R"({"modelEvaluation":null,"enableDebugMode":false,"enableRetargeting":true,"enableInsights":false,)"
         R"("enableLookalike":true,"hideAbsoluteValuesFromInsights":false})"},
        {2, overlap_first, user_list_without_matching,
         {"run.py<-retrieve_model_quality_report_script.py", "score_users", "qj_media_dcr.tar.gz<-qj_media_dcr",
          "lm_dcr_config.json"},
         R"({"modelEvaluation":null,"enableDebugMode":false,"enableRetargeting":true,"enableInsights":false,)"
         R"("enableLookalike":true,"hideAbsoluteValuesFromInsights":false})"},
        {3,
         {"run.py<-compute_available_audiences_script.py", "score_users", "ingest_matching",
          "qj_media_dcr.tar.gz<-qj_media_dcr", "lm_dcr_config.json", "overlap_basic"},
         {"run.py<-get_audience_user_list_script.py", "activated_audiences.json", "requested_audience.json",
          "qj_media_dcr.tar.gz<-qj_media_dcr", "lm_dcr_config.json", "ingest_matching",
          "persist_lookalike_audience_users", "overlap_basic"},
         {"run.py<-retrieve_model_quality_report_script.py", "score_users", "score_users_for_model_evaluation",
          "qj_media_dcr.tar.gz<-qj_media_dcr", "lm_dcr_config.json"},
         R"({"modelEvaluation":null,"enableDebugMode":false,"enableRetargeting":true,"enableInsights":false,)"
         R"("enableLookalike":true,"hideAbsoluteValuesFromInsights":false,"enableExclusionTargeting":true})"},
    };
    for (const auto& c : cases) {
        const Compiled compiled = compile_version(c.version, pipelines);
        ASSERT_TRUE(compiled.room) << c.version;
        EXPECT_EQ(mounts(compiled, "compute_available_audiences"), c.available) << c.version;
        EXPECT_EQ(mounts(compiled, "get_audience_user_list"), c.user_list) << c.version;
        EXPECT_EQ(mounts(compiled, "retrieve_model_quality_report"), c.quality) << c.version;
        // The configuration node's text is the switches as JSON in a fixed key order, compared as
        // one whole string.
        EXPECT_EQ(static_text(compiled, "lm_dcr_config.json"), c.configuration) << c.version;
        // Memory hints in every old version: the heavier containers ask for 2 GiB, the lighter none.
        EXPECT_EQ(image(compiled, "ingest_segments").minimum_container_memory_size, 2147483648U) << c.version;
        EXPECT_EQ(image(compiled, "prepare_training_data").extra_chunk_cache_size_to_available_memory_ratio, 1.0F);
        EXPECT_FALSE(image(compiled, "score_users").minimum_container_memory_size) << c.version;
        EXPECT_FALSE(image(compiled, "get_audience_user_list").extra_chunk_cache_size_to_available_memory_ratio);
        EXPECT_FALSE(image(compiled, "ingest_audiences_report").minimum_container_memory_size);
    }
    // The advertiser's download list of version 2 mounts no "ingest_matching"; version 3's does.
    EXPECT_EQ(mounts(compile_version(2, pipelines), "get_audience_user_list_for_advertiser"),
              (L{"run.py<-get_audience_user_list_for_advertiser_script.py", "get_audiences_for_advertiser",
                 "requested_audience.json", "qj_media_dcr.tar.gz<-qj_media_dcr", "lm_dcr_config.json",
                 "persist_lookalike_audience_users", "overlap_basic"}));
    // Version 3 with exclusion targeting in place of lookalike mounts ingest_matching and no
    // persist_lookalike_audience_users.
    EXPECT_EQ(mounts(compile_version(3, {"ENABLE_EXCLUSION_TARGETING", "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD"}),
                     "get_audience_user_list_for_advertiser"),
              (L{"run.py<-get_audience_user_list_for_advertiser_script.py", "get_audiences_for_advertiser",
                 "requested_audience.json", "qj_media_dcr.tar.gz<-qj_media_dcr", "lm_dcr_config.json", "ingest_matching",
                 "overlap_basic"}));
}

// The optional mount points of the audience nodes over the switches that bring them in.
TEST(MediaInsightsGraphByVersion, AudienceMountsFollowTheirSwitches) {
    using L = std::vector<std::string>;
    // Names repeated across rows. Every user list starts with list_head, and each row gives only
    // what follows the configuration mount.
    const std::string script = "run.py<-compute_available_audiences_script.py";
    const std::string package = "qj_media_dcr.tar.gz<-qj_media_dcr";
    const std::string config = "lm_dcr_config.json";
    const L list_head{"run.py<-get_audience_user_list_script.py", "activated_audiences.json", "requested_audience.json",
                      package, config};
    // Retargeting mounts overlap_basic into the available-audiences node, and lookalike mounts
    // score_users. Version 2 ignores exclusion targeting. In version 3 it adds ingest_matching
    // before the package and overlap_basic after the configuration, and adding retargeting to it
    // changes nothing more.
    const struct {
        unsigned version;
        L features;
        L available;
        L user_list_tail;  // after the configuration mount
    } cases[] = {
        {0, {"ENABLE_RETARGETING"}, {script, "overlap_basic", package, config}, {"overlap_basic"}},
        {1, {"ENABLE_LOOKALIKE"}, {script, "score_users", package, config}, {"persist_lookalike_audience_users"}},
        {2, {"ENABLE_RETARGETING", "ENABLE_EXCLUSION_TARGETING"}, {script, "overlap_basic", package, config},
         {"overlap_basic"}},
        {3, {"ENABLE_LOOKALIKE"}, {script, "score_users", package, config},
         {"ingest_matching", "persist_lookalike_audience_users"}},
        {3, {"ENABLE_EXCLUSION_TARGETING"}, {script, "ingest_matching", package, config, "overlap_basic"},
         {"ingest_matching", "overlap_basic"}},
        {3, {"ENABLE_RETARGETING", "ENABLE_EXCLUSION_TARGETING"},
         {script, "ingest_matching", package, config, "overlap_basic"}, {"ingest_matching", "overlap_basic"}},
    };
    for (const auto& c : cases) {
        const Compiled compiled = compile_version(c.version, c.features);
        ASSERT_TRUE(compiled.room) << c.version;
        EXPECT_EQ(mounts(compiled, "compute_available_audiences"), c.available) << c.version;
        EXPECT_EQ(mounts(compiled, "get_audience_user_list"), join(list_head, c.user_list_tail)) << c.version;
        // No lookalike node without the lookalike switch, and the download list only with its own.
        const bool lookalike = std::ranges::find(c.features, "ENABLE_LOOKALIKE") != c.features.end();
        EXPECT_EQ(element(compiled, "score_users") != nullptr, lookalike) << c.version;
        EXPECT_EQ(element(compiled, "get_audience_user_list_for_advertiser"), nullptr) << c.version;
    }
    // The advertiser's download widens the development grant without an audience pipeline, but adds no node.
    const Compiled download = compile_version(2, {"ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD"});
    EXPECT_EQ(element(download, "get_audience_user_list_for_advertiser"), nullptr);
    EXPECT_EQ(element(download, "requested_audience.json"), nullptr);
}

TEST(MediaInsightsGraphByVersion, ValidatedAudiencesAndRateLimitedLeaves) {
    // A version 1 record whose matching ids are SHA-256 hex hashes. With the rate-limiting switch
    // on, publishing is limited to 3 runs per 60-second window.
    auto c = compute<1>();
    c.hash_matching_id_with = models::format_types::v0::HashingAlgorithm::Sha256Hex;
    c.rate_limit_publish_data_window_seconds = 60;
    c.rate_limit_publish_data_num_per_window = 3;
    const Compiled compiled = compile<1>({"ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET"}, c);
    ASSERT_TRUE(compiled.room);
    // The hashing choice shows up as the matching_id column's format type in the validation
    // config.
    EXPECT_EQ(static_text(compiled, "audiences_validation_config"),
              R"({"version":"v0","config":{"columns":[{"name":"matching_id","formatType":"HASH_SHA256_HEX","allowNull":false},)"
              R"({"name":"audience_type","formatType":"STRING","allowNull":false}],"table":{}}})");
    // Five dataset leaves carry the window limit, and activated_audiences.json carries none.
    for (const char* leaf : {"audiences", "matching", "segments", "demographics", "embeddings", "activated_audiences.json"}) {
        const auto& node = vob::proto::get<dr::ComputeNode>(element(compiled, leaf)->element);
        const bool limited = std::string_view(leaf) != "activated_audiences.json";
        ASSERT_EQ(node.rate_limiting.has_value(), limited) << leaf;
        if (limited) {
            // The limit is expected to use the window method.
            const auto& window = std::get<dr::WindowRateLimitingConfig>(node.rate_limiting->method);
            EXPECT_EQ(window.time_window_seconds, 60U);
            EXPECT_EQ(window.num_max_executions, 3U);
        }
    }
    // With validation, ingest_audiences also depends on the validation output and its check,
    // besides its script, the package and the configuration.
    EXPECT_EQ(branch(compiled, "ingest_audiences").dependencies,
              (std::vector<std::string>{"ingest_audiences_script", "audiences_validation", "qj_media_dcr",
                                        "lm_dcr_config.json", "audiences_validation_check"}));
}

// Role checks come first; then a room whose version lacks a resource is refused, naming it.
TEST(MediaInsightsGraphByVersion, MissingResourcesAreNamedAfterTheRoleChecks) {
    graph::GraphPolicy policy = with_named_resources<2>();
    // Every resource is present except those of score_users and compute_insights.
    policy.resource = [](std::string_view node) -> std::optional<std::string_view> {
        if (node == "score_users" || node == "compute_insights") return std::nullopt;
        return node;
    };
    // Both missing nodes are needed. The message names score_users, which comes before
    // compute_insights in the graph, with its path under the version's directory.
    const auto refused = compile<2>({"ENABLE_INSIGHTS", "ENABLE_LOOKALIKE"}, compute<2>(), policy);
    ASSERT_FALSE(refused.room);
    EXPECT_EQ(refused.room.error().message, "Media-insights compute version v2 cannot be compiled yet: its enclave "
                                            "resource scripts/media_insights/v2/score_users.py is not embedded");
    // Retargeting needs neither missing resource, so the same policy compiles.
    EXPECT_TRUE(compile<2>({"ENABLE_RETARGETING"}, compute<2>(), policy).room);

    // adv is both advertiser and observer. Lookalike still needs the missing score_users, yet the
    // role error is what comes back, so roles are checked before resources.
    auto conflicting = compute<2>();
    conflicting.observer_emails = {"adv"};
    EXPECT_EQ(compile<2>({"ENABLE_LOOKALIKE"}, conflicting, policy).room.error().message,
              "User adv cannot have multiple roles");

    // Without stand-ins the embedded resources are looked up under the version's directory, where
    // every version now has them.
    EXPECT_TRUE(graph::GraphCode<0>::compile(media_insights::v0::policy, compute<0>(), {}, {}));
}

TEST(MediaInsightsGraphByVersion, DataPartnersNeedTheirListFromVersionTwoOn) {
    // From version 2 on, the data partner switch needs a partner list. Version 1 ignores the
    // switch and compiles without one.
    auto c = compute<3>();
    c.data_partner_emails.reset();
    EXPECT_EQ(compile<3>({"ENABLE_DATA_PARTNER"}, c).room.error().message, "Data partner emails not provided");
    EXPECT_TRUE(compile<1>({"ENABLE_DATA_PARTNER"}).room);
}

}  // namespace
