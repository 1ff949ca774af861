// Media-insights compute version 5: the room of the shared version 4-5 graph (graph/graph.hpp)
// with this version's policy. Version 5 sets the fixed feature "FIXED_SEED_AUDIENCE_SIZE_FILTER_BUG" and places its own package archive.
#pragma once

#include <string>
#include <vector>

#include "vob/media_insights/graph/graph.hpp"

namespace vob::media_insights::v5 {

inline constexpr graph::GraphPolicy policy{
    .package_archive = graph::embedded("scripts/media_insights/v5/qj_media_dcr.tar.gz"),
    .fixed_seed_audience_size_filter_bug = true,
};

struct Version {
    static constexpr unsigned number = 5;
    using Compute = MediaInsightsComputeV5;
    using Create = CreateMediaInsightsV5;

    static error::Result<records::Created<5>> create(Create request) {
        return graph::create<5>(policy, std::move(request));
    }
    static error::Result<proto::data_room::DataRoom> compile(const Compute& compute,
                                                             const std::vector<std::string>& features,
                                                             const feature::ConsumerRequirements& consumes) {
        return graph::compile<5>(policy, compute, features, consumes);
    }
    // Every member carried over unchanged.
    static Compute upgrade(records::MediaInsightsCompute<4> previous) { return records::next_version(std::move(previous)); }
};

}  // namespace vob::media_insights::v5
