// The version 4 and 5 graph takes its scripts and archives from the embedded resources.
#include <gtest/gtest.h>

#include "vob/media_insights/v4/version.hpp"
#include "vob/media_insights/v5/version.hpp"
#include "vob/resources/embedded.hpp"

namespace {

using namespace vob;

TEST(MediaInsightsGraph, ScriptsAndArchivesAreTheEmbeddedFiles) {
    namespace r = resources;
    const std::pair<std::string_view, std::string_view> scripts[] = {
        {"ingest_demographics", r::scripts_media_insights_v5_ingest_demographics_py},
        {"ingest_segments", r::scripts_media_insights_v5_ingest_segments_py},
        {"ingest_embeddings", r::scripts_media_insights_v5_ingest_embeddings_py},
        {"ingest_audiences", r::scripts_media_insights_v5_ingest_audiences_py},
        {"ingest_matching", r::scripts_media_insights_v5_ingest_matching_py},
        {"compute_relevant_users", r::scripts_media_insights_v5_compute_relevant_users_py},
        {"overlap_basic", r::scripts_media_insights_v5_overlap_basic_py},
        {"compute_overlap_statistics", r::scripts_media_insights_v5_compute_overlap_statistics_py},
        {"prepare_training_data", r::scripts_media_insights_v5_prepare_training_data_py},
        {"score_users", r::scripts_media_insights_v5_score_users_py},
        {"score_users_for_model_evaluation", r::scripts_media_insights_v5_score_users_for_model_evaluation_py},
        {"persist_lookalike_audience_users", r::scripts_media_insights_v5_persist_lookalike_audience_users_py},
        {"compute_insights", r::scripts_media_insights_v5_compute_insights_py},
        {"get_audiences_for_advertiser", r::scripts_media_insights_v5_get_audiences_for_advertiser_py},
        {"get_audiences_for_publisher", r::scripts_media_insights_v5_get_audiences_for_publisher_py},
        {"compute_available_audiences", r::scripts_media_insights_v5_compute_available_audiences_py},
        {"get_audience_user_list", r::scripts_media_insights_v5_get_audience_user_list_py},
        {"get_audience_user_list_for_advertiser", r::scripts_media_insights_v5_get_audience_user_list_for_advertiser_py},
        {"retrieve_model_quality_report", r::scripts_media_insights_v5_retrieve_model_quality_report_py},
    };
    for (const auto& [node, bytes] : scripts) {
        EXPECT_FALSE(bytes.empty()) << node;
        EXPECT_EQ(media_insights::graph::script_of(node).data(), bytes.data()) << node;
    }
    const auto v4_archive = media_insights::v4::policy.resource("qj_media_dcr");
    const auto v5_archive = media_insights::v5::policy.resource("qj_media_dcr");
    ASSERT_TRUE(v4_archive && v5_archive);
    EXPECT_EQ(v5_archive->data(), r::scripts_media_insights_v5_qj_media_dcr_tar_gz.data());
    EXPECT_EQ(v4_archive->data(), r::scripts_media_insights_v4_qj_media_dcr_tar_gz.data());
    EXPECT_NE(*v4_archive, *v5_archive);
    EXPECT_EQ(media_insights::v4::policy.resource("overlap_basic")->data(),
              media_insights::v5::policy.resource("overlap_basic")->data());
    EXPECT_FALSE(media_insights::v4::policy.resource("overlap"));
    EXPECT_TRUE(media_insights::graph::script_of("overlap").empty());
}

}  // namespace
