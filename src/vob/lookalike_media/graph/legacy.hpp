// What the lookalike-media versions before compute version 1 share on the graph: the SQLite
// package mounted under its versioned archive name, the unmounted configuration file
// "media_data_room_config.json" holding "{}", the scoring reading the training data itself, no
// model-quality or debug nodes, and the resources looked up below the version's directory.
#pragma once

#include <string_view>

#include "vob/lookalike_media/graph/graph.hpp"

namespace vob::lookalike_media::graph {

constexpr GraphPolicy legacy_policy(std::string_view name, std::string_view resource_dir,
                                      std::string_view package_mount, Ingestion ingestion) {
    GraphPolicy policy{};
    policy.name = name;
    policy.resource_dir = resource_dir;
    policy.package_mount = package_mount;
    policy.config = RoomConfig::Empty;
    policy.ingestion = ingestion;
    policy.training_data_step = false;
    policy.model_quality_and_debug = false;
    policy.unique_audience_rows = ingestion == Ingestion::MatchingInfo;
    return policy;
}

}  // namespace vob::lookalike_media::graph
