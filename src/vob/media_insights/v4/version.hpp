// Media-insights compute version 4: the room of the shared version 4-5 graph (graph/graph.hpp)
// with this version's policy. Version 4 has no "FIXED_SEED_AUDIENCE_SIZE_FILTER_BUG" feature and places its own package archive.
#pragma once

#include <string>
#include <vector>

#include "vob/media_insights/graph/graph.hpp"

namespace vob::media_insights::v4 {

inline constexpr graph::GraphPolicy policy{
    .package_archive = graph::embedded("scripts/media_insights/v4/qj_media_dcr.tar.gz"),
    .fixed_seed_audience_size_filter_bug = false,
};

struct Version {
    static constexpr unsigned number = 4;
    using Compute = MediaInsightsComputeV4;
    using Create = CreateMediaInsightsV4;

    static error::Result<records::Created<4>> create(Create request) {
        return graph::create<4>(policy, std::move(request));
    }
    static error::Result<proto::data_room::DataRoom> compile(const Compute& compute,
                                                             const std::vector<std::string>& features,
                                                             const feature::ConsumerRequirements& consumes) {
        return graph::compile<4>(policy, compute, features, consumes);
    }
    // Every member carried over unchanged.
    static Compute upgrade(records::MediaInsightsCompute<3> previous) { return records::next_version(std::move(previous)); }
};

}  // namespace vob::media_insights::v4
