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
// Versions 0 to 3 are read, reported on and upgraded; their creation and compile are refused as
// not built yet until their compilers land (one entry each below).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vob/media_insights/records.hpp"
#include "vob/media_insights/v4/version.hpp"
#include "vob/media_insights/v5/version.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::media_insights {

namespace records {

// A version whose creation and compile are not built yet.
template <unsigned N>
struct UnbuiltVersion {
    static constexpr unsigned number = N;
    using Compute = MediaInsightsCompute<N>;
    using Create = CreateMediaInsights<N>;

    static std::string not_built() {
        return "Media-insights compute version v" + std::to_string(N) + " is not built yet";
    }
    static error::Result<Created<N>> create(Create) { return error::fail(not_built()); }
    static error::Result<proto::data_room::DataRoom> compile(const Compute&, const std::vector<std::string>&,
                                                             const feature::ConsumerRequirements&) {
        return error::fail(not_built());
    }
    static Compute upgrade(MediaInsightsCompute<N - 1> previous)
        requires(N > 0)
    {
        return next_version(std::move(previous));
    }
};

}  // namespace records

namespace v0 { using Version = records::UnbuiltVersion<0>; }
namespace v1 { using Version = records::UnbuiltVersion<1>; }
namespace v2 { using Version = records::UnbuiltVersion<2>; }
namespace v3 { using Version = records::UnbuiltVersion<3>; }

using BuiltVersions = version_frame::VersionList<records::Family, v0::Version, v1::Version, v2::Version, v3::Version,
                                                 v4::Version, v5::Version>;

namespace records {

// The version-tagged values: a compute definition and a creation request of any version, read
// and written as {"<tag>": <the version's record>}. Declared beside the family's traits, where
// argument-dependent lookup finds them.
template <class V>
using ComputeOf = typename V::Compute;
template <class V>
using CreateOf = typename V::Create;

template <class List>
constexpr auto describe(json::For<version_frame::Tagged<ComputeOf, List>>) {
    return version_frame::tagged_json<version_frame::Tagged<ComputeOf, List>>("MediaInsightsCompute");
}
template <class List>
constexpr auto describe(json::For<version_frame::Tagged<CreateOf, List>>) {
    return version_frame::tagged_json<version_frame::Tagged<CreateOf, List>>("CreateMediaInsightsDcr");
}

}  // namespace records

}  // namespace vob::media_insights
