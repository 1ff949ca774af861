/*
 * Tests compiling a room at version 7 with the shared test room. It covers which elements an empty
 * feature list yields, how role conflicts and an absent data-partner list are refused, which
 * validation rules the datasets get, and how an undecodable attestation specification fails. Each
 * test builds a Room, may change it or its definition, and calls compile with v7::policy. It then
 * checks either the element ids of the result or the error message. The helpers read element ids
 * from the compiled room's initial configuration, in element order.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "support/compiled_room.hpp"
#include "vob/ab_media/versions.hpp"
#include "vob/validation/media_schemas.hpp"
#include "room.hpp"

namespace vob::ab_media::compiler {
namespace {

namespace dr = proto::data_room;

using test_rooms::Room;

// Dereferences initial_configuration without a check, so it is only called on a room that
// compiled.
std::vector<std::string> ids(const dr::DataRoom& room) {
    std::vector<std::string> out;
    for (const auto& e : room.initial_configuration->elements) out.push_back(e.id);
    return out;
}

// The ids that are neither validation nodes nor user permissions, in order.
std::vector<std::string> graph_ids(const dr::DataRoom& room) {
    std::vector<std::string> out;
    for (const std::string& id : ids(room)) {
        // An id is dropped if it contains "_validation" anywhere, so "matching_validation_config"
        // and "__validation_script" both go. It is also dropped if it starts with "permission_".
        if (id.find("_validation") == std::string::npos && !id.starts_with("permission_")) out.push_back(id);
    }
    return out;
}

// The expected list fixes both which elements exist and their order. A reordering inside the
// compiler fails here even when the set of ids is the same.
TEST(AbMediaCompile, EmptyFeatureListBuildsTheAlwaysPresentGraph) {
    const Room room;
    error::Result<dr::DataRoom> compiled = compile(7, v7::policy, room.definition(), {});
    ASSERT_TRUE(compiled) << compiled.error().message;
    const std::vector<std::string> expected{
        "config.json",
        "qj_media_dcr_python_env_creation_script", "qj_media_dcr_python_env_requirements",
        "qj_media_dcr_python_env_create", "qj_media_dcr_python_env_report",
        "qj_media_dcr",
        "attestation_specification-driver", "attestation_specification-python",
        "audiences", "matching", "segments", "demographics", "embeddings", "audiences.json",
        "ingest_embeddings_script", "ingest_embeddings_env_activation_script", "ingest_embeddings",
        "compute_relevant_users_script.py", "compute_relevant_users_env_activation_script", "compute_relevant_users",
        "compute_overlap_script.py", "compute_overlap_env_activation_script", "compute_overlap",
        "compute_overlap_statistics_script.py", "compute_overlap_statistics_env_activation_script",
        "compute_overlap_statistics",
        "get_data_attributes_script.py", "get_data_attributes_env_activation_script", "get_data_attributes",
        "authentication_method",
    };
    EXPECT_EQ(graph_ids(*compiled), expected);
    const auto all = ids(*compiled);
    // The user permission elements are the last five elements. They come in role order, and the
    // service-account permission is present without any feature.
    const std::vector<std::string> users(all.end() - 5, all.end());
    EXPECT_EQ(users, (std::vector<std::string>{"permission_advertiser_adv@x", "permission_publisher_pub@x",
                                               "permission_observer_obs@x", "permission_agency_agy@x",
                                               "permission_kelvarion_service-account@kelvarion.com"}));
}

// Each case starts from a fresh Room, applies one change and expects compile to refuse it with the
// exact message.
TEST(AbMediaCompile, RoleChecks) {
    struct Case {
        const char* name;
        void (*change)(Room&);
        std::vector<std::string> features;
        std::string message;
    };
    // The first case also empties the publishers, yet the advertiser message is the one expected,
    // so that check is reported first. In the second case the publisher list is rendered with
    // quotes and an escaped inner quote, as ["a\"b", "c"].
    const std::vector<Case> cases{
        {"no advertisers", [](Room& r) { r.advertisers.clear(); r.publishers.clear(); }, {},
         "User adv@x is set as the main advertiser, however is not listed in the advertiser list []"},
        {"main publisher missing", [](Room& r) { r.publishers = {"a\"b", "c"}; }, {},
         "User pub@x is set as the main publisher, however is not listed in the publisher list [\"a\\\"b\", \"c\"]"},
        {"advertiser and observer", [](Room& r) { r.observers.push_back("adv@x"); }, {},
         "User adv@x cannot have multiple roles"},
        {"publisher and agency", [](Room& r) { r.agencies.push_back("pub@x"); }, {},
         "User pub@x cannot have multiple roles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Room room;
        c.change(room);
        error::Result<dr::DataRoom> compiled = compile(7, v7::policy, room.definition(), c.features);
        ASSERT_FALSE(compiled);
        EXPECT_EQ(compiled.error().message, c.message);
    }
}

TEST(AbMediaCompile, DataPartnersNeedTheirListOnlyWithTheFeature) {
    Room room;
    RoomDefinition definition = room.definition();
    // A null email list is refused only when ENABLE_DATA_PARTNER is on. The same definition
    // compiles without the feature.
    definition.data_partner_emails = nullptr;
    const std::vector<std::string> with{"ENABLE_DATA_PARTNER"};
    auto refused = compile(7, v7::policy, definition, with);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Data partner emails not provided");
    EXPECT_TRUE(compile(7, v7::policy, definition, {}));
    // The same address as publisher and data partner gets both elements.
    room.partners = {"pub@x"};
    // With the partner list holding pub@x, the address gets exactly one data-partner element and
    // one publisher element; neither replaces the other.
    error::Result<dr::DataRoom> both = compile(7, v7::policy, room.definition(), with);
    ASSERT_TRUE(both) << both.error().message;
    const auto all = ids(*both);
    EXPECT_EQ(std::ranges::count(all, "permission_data_partner_pub@x"), 1);
    EXPECT_EQ(std::ranges::count(all, "permission_publisher_pub@x"), 1);
}

// The matching, segments and demographics datasets are validated with the media families'
// standard rules for them, the matching ids in the form the room compares them in (hashed here).
TEST(AbMediaCompile, DatasetsAreValidatedWithTheStandardRules) {
    using models::format_types::v0::FormatType;
    Room room;
    RoomDefinition definition = room.definition();
    definition.matching_id_format = FormatType::Email;
    // With hashing on, the matching rules are expected in hashed form (HashSha256Hex) even though
    // the stated format is Email.
    definition.hash_matching_id = true;
    error::Result<dr::DataRoom> compiled = compile(7, v7::policy, definition, {});
    ASSERT_TRUE(compiled) << compiled.error().message;
    const struct {
        std::string leaf;
        models::validation_config::ValidationConfig rules;
    } cases[] = {
        {"matching", validation::matching_validation_config(FormatType::HashSha256Hex, std::nullopt)},
        {"segments", validation::segments_validation_config()},
        {"demographics", validation::demographics_validation_config()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leaf);
        // The rules are compared as the text stored in each leaf's "<leaf>_validation_config"
        // element, rendered the same way to_runner_text renders the expected config.
        EXPECT_EQ(compiled_room::static_text(*compiled, c.leaf + "_validation_config"),
                  models::validation_config::to_runner_text(c.rules));
    }
}

TEST(AbMediaCompile, AttestationFailures) {
    Room room;
    // The python attestation text set here is expected to fail decoding. Only the message prefix
    // is checked, because the decoder's own detail follows it.
    room.python.attestation_proto_base64 = "!";
    error::Result<dr::DataRoom> compiled = compile(7, v7::policy, room.definition(), {});
    ASSERT_FALSE(compiled);
    EXPECT_TRUE(compiled.error().message.starts_with("Failed to decode attestation specification: "))
        << compiled.error().message;
}

}  // namespace
}  // namespace vob::ab_media::compiler
