// The version 4 and 5 graph takes its scripts and archives from the embedded resources.
#include <gtest/gtest.h>

#include "vob/media_insights/v4/version.hpp"
#include "vob/media_insights/v5/version.hpp"
#include "vob/resources/resource.hpp"

namespace {

using namespace vob;

TEST(MediaInsightsGraph, ScriptsAndArchivesAreTheEmbeddedFiles) {
    namespace r = resources;
    const std::pair<std::string_view, std::string_view> scripts[] = {
        {"ingest_demographics", r::get("scripts/media_insights/v5/ingest_demographics.py")},
        {"ingest_segments", r::get("scripts/media_insights/v5/ingest_segments.py")},
        {"ingest_embeddings", r::get("scripts/media_insights/v5/ingest_embeddings.py")},
        {"ingest_audiences", r::get("scripts/media_insights/v5/ingest_audiences.py")},
        {"ingest_matching", r::get("scripts/media_insights/v5/ingest_matching.py")},
        {"compute_relevant_users", r::get("scripts/media_insights/v5/compute_relevant_users.py")},
        {"overlap_basic", r::get("scripts/media_insights/v5/overlap_basic.py")},
        {"compute_overlap_statistics", r::get("scripts/media_insights/v5/compute_overlap_statistics.py")},
        {"prepare_training_data", r::get("scripts/media_insights/v5/prepare_training_data.py")},
        {"score_users", r::get("scripts/media_insights/v5/score_users.py")},
        {"score_users_for_model_evaluation", r::get("scripts/media_insights/v5/score_users_for_model_evaluation.py")},
        {"persist_lookalike_audience_users", r::get("scripts/media_insights/v5/persist_lookalike_audience_users.py")},
        {"compute_insights", r::get("scripts/media_insights/v5/compute_insights.py")},
        {"get_audiences_for_advertiser", r::get("scripts/media_insights/v5/get_audiences_for_advertiser.py")},
        {"get_audiences_for_publisher", r::get("scripts/media_insights/v5/get_audiences_for_publisher.py")},
        {"compute_available_audiences", r::get("scripts/media_insights/v5/compute_available_audiences.py")},
        {"get_audience_user_list", r::get("scripts/media_insights/v5/get_audience_user_list.py")},
        {"get_audience_user_list_for_advertiser", r::get("scripts/media_insights/v5/get_audience_user_list_for_advertiser.py")},
        {"retrieve_model_quality_report", r::get("scripts/media_insights/v5/retrieve_model_quality_report.py")},
    };
    for (const auto& [node, bytes] : scripts) {
        EXPECT_FALSE(bytes.empty()) << node;
        EXPECT_EQ(media_insights::graph::script_of(node).data(), bytes.data()) << node;
    }
    const auto v4_archive = media_insights::v4::policy.resource("qj_media_dcr");
    const auto v5_archive = media_insights::v5::policy.resource("qj_media_dcr");
    ASSERT_TRUE(v4_archive && v5_archive);
    EXPECT_EQ(v5_archive->data(), r::get("scripts/media_insights/v5/qj_media_dcr.tar.gz").data());
    EXPECT_EQ(v4_archive->data(), r::get("scripts/media_insights/v4/qj_media_dcr.tar.gz").data());
    EXPECT_NE(*v4_archive, *v5_archive);
    EXPECT_EQ(media_insights::v4::policy.resource("overlap_basic")->data(),
              media_insights::v5::policy.resource("overlap_basic")->data());
    EXPECT_FALSE(media_insights::v4::policy.resource("overlap"));
    EXPECT_TRUE(media_insights::graph::script_of("overlap").empty());
}

}  // namespace
