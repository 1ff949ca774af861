// The room of media-insights compute versions 4 and 5: their creation (feature list, consumer
// requirements, compute definition) and their compile (the node graph over the Spark package
// qj_media_dcr, the role checks and one user-permission element per user and role).
//
// The two versions differ only in data, held by a GraphPolicy: version 5 sets one more fixed
// feature and places its own package archive; the scripts are the same bytes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/media_insights/records.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/resources/embedded.hpp"

namespace vob::media_insights::graph {

// The bytes of the embedded file at `path` below resources/, empty when there is none.
constexpr std::string_view embedded(std::string_view path) {
    for (const auto& resource : resources::all) {
        if (resource.path == path) return resource.bytes;
    }
    return {};
}

struct GraphPolicy {
    std::string_view package_archive;        // the static node "qj_media_dcr"
    bool fixed_seed_audience_size_filter_bug;  // the last fixed feature, set from version 5 on
};

// The fixed address of the service account, which gets the model-quality grants.
inline constexpr std::string_view service_account_email = "service-account@kelvarion.com";

// The node that runs each script, in the order of the graph; the script is the embedded file
// scripts/media_insights/v5/<node>.py (versions 4 and 5 carry the same scripts).
inline constexpr std::array<std::string_view, 19> script_nodes{
    "ingest_demographics", "ingest_segments", "ingest_embeddings", "ingest_audiences", "ingest_matching",
    "compute_relevant_users", "overlap_basic", "compute_overlap_statistics", "prepare_training_data",
    "score_users", "score_users_for_model_evaluation", "persist_lookalike_audience_users", "compute_insights",
    "get_audiences_for_advertiser", "get_audiences_for_publisher", "compute_available_audiences",
    "get_audience_user_list", "get_audience_user_list_for_advertiser", "retrieve_model_quality_report"};

// The script that node `node` runs (empty for a node that runs none).
std::string_view script_of(std::string_view node);

// The room's parts made of a version 4 or 5 creation request.
template <unsigned V>
error::Result<records::Created<V>> create(const GraphPolicy& policy, records::CreateMediaInsights<V> request);

// The DataRoom of a version 4 or 5 compute definition with the room's features.
template <unsigned V>
error::Result<proto::data_room::DataRoom> compile(const GraphPolicy& policy, const records::MediaInsightsCompute<V>& compute,
                                                  const std::vector<std::string>& features,
                                                  const feature::ConsumerRequirements& consumes);

// A compute version of the graph: its records, its policy's create and compile, and the upgrade
// from the previous version's definition (every member carried over unchanged).
template <unsigned N, const GraphPolicy& policy>
struct GraphVersion {
    static constexpr unsigned number = N;
    using Compute = records::MediaInsightsCompute<N>;
    using Create = records::CreateMediaInsights<N>;

    static error::Result<records::Created<N>> create(Create request) { return graph::create<N>(policy, std::move(request)); }
    static error::Result<proto::data_room::DataRoom> compile(const Compute& compute, const std::vector<std::string>& features,
                                                             const feature::ConsumerRequirements& consumes) {
        return graph::compile<N>(policy, compute, features, consumes);
    }
    static Compute upgrade(records::MediaInsightsCompute<N - 1> previous) { return records::next_version(std::move(previous)); }
};

}  // namespace vob::media_insights::graph
