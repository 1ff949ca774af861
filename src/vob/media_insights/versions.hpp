// The compute versions of media-insights rooms on the version frame. Each version is a struct
// naming its creation request (Create) and compute definition (Compute) and giving create,
// compile and, from version 1 on, the upgrade from the previous version's definition:
//
//     struct Version {
//         static constexpr unsigned number = N;
//         using Compute = MediaInsightsComputeVN;
//         using Create = CreateMediaInsightsVN;
//         static error::Result<records::Created<N>> create(Create request);
//         static error::Result<DataRoom> compile(const Compute&, const features&, const ConsumerRequirements&);
//         static Compute upgrade(MediaInsightsComputeV(N-1) previous);
//     };
//
// Every version is an entry of the shared graph (graph/graph.hpp) with its own policy.
#pragma once

#include "vob/media_insights/records.hpp"
#include "vob/media_insights/version_list.hpp"

namespace vob::media_insights {

using BuiltVersions = VersionsFound::In<version_frame::VersionList, records::Family>;

}  // namespace vob::media_insights
