// Media-insights compute version 5: the room of the shared version 4-5 graph (graph/graph.hpp)
// with this version's policy. Version 5 sets the fixed feature "FIXED_SEED_AUDIENCE_SIZE_FILTER_BUG" and places its own package archive.
#pragma once

#include "vob/media_insights/graph/graph.hpp"

namespace vob::media_insights::v5 {

inline constexpr graph::GraphPolicy policy{
    .package_archive = graph::embedded("scripts/media_insights/v5/qj_media_dcr.tar.gz"),
    .fixed_seed_audience_size_filter_bug = true,
};

using Version = graph::GraphVersion<5, policy>;

}  // namespace vob::media_insights::v5
