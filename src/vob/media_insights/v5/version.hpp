// Media-insights compute version 5: the room of the shared graph (graph/graph.hpp) with this
// version's policy. Version 5 is version 4 with the fixed feature
// "FIXED_SEED_AUDIENCE_SIZE_FILTER_BUG" and its own package archive; the scripts are the same bytes.
#pragma once

#include <array>

#include "vob/media_insights/v4/version.hpp"

namespace vob::media_insights::v5 {

inline constexpr auto features = [] {
    std::array<graph::FeatureRow, v4::features.size() + 1> rows{};
    for (std::size_t i = 0; i < v4::features.size(); ++i) rows[i] = v4::features[i];
    rows.back() = {"FIXED_SEED_AUDIENCE_SIZE_FILTER_BUG", graph::Switch::Always};
    return rows;
}();

inline constexpr graph::GraphPolicy policy{
    .features = features,
    .resource_dir = "scripts/media_insights/v5/",
};

using Version = graph::GraphVersion<5, policy>;

}  // namespace vob::media_insights::v5
