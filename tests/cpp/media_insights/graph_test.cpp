// Versions 4 and 5 name their files in their rows: each its own package archive, and the one set
// of scripts, under v5/, that both run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "vob/media_insights/v4/version.hpp"
#include "vob/media_insights/v5/version.hpp"
#include "vob/resources/resource.hpp"

namespace {

using namespace vob;

// The file of `name` in the directory a row gives for it (its scripts' or its own).
std::optional<std::string_view> file_of(std::string_view dir, std::string_view name) {
    return resources::find(std::string(dir).append(name));
}

TEST(MediaInsightsGraph, ScriptsAndArchivesAreTheEmbeddedFiles) {
    const auto& v4 = media_insights::v4::policy;
    const auto& v5 = media_insights::v5::policy;
    EXPECT_EQ(v4.script_dir, v5.resource_dir);
    EXPECT_TRUE(v5.script_dir.empty());
    for (std::string_view node :
         {"ingest_demographics", "ingest_segments", "ingest_embeddings", "ingest_audiences", "ingest_matching",
          "compute_relevant_users", "overlap_basic", "compute_overlap_statistics", "prepare_training_data",
          "score_users", "score_users_for_model_evaluation", "persist_lookalike_audience_users", "compute_insights",
          "get_audiences_for_advertiser", "get_audiences_for_publisher", "compute_available_audiences",
          "get_audience_user_list", "get_audience_user_list_for_advertiser", "retrieve_model_quality_report"}) {
        const std::string script = std::string(node) + ".py";
        const auto bytes = file_of(v5.resource_dir, script);
        ASSERT_TRUE(bytes && !bytes->empty()) << node;
        EXPECT_EQ(file_of(v4.script_dir, script)->data(), bytes->data()) << node;
        EXPECT_FALSE(file_of(v4.resource_dir, script)) << node;
    }
    const auto v4_archive = file_of(v4.resource_dir, "qj_media_dcr.tar.gz");
    const auto v5_archive = file_of(v5.resource_dir, "qj_media_dcr.tar.gz");
    ASSERT_TRUE(v4_archive && v5_archive);
    EXPECT_NE(*v4_archive, *v5_archive);
}

}  // namespace
