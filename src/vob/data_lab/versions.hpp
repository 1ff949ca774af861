// The compute versions of data labs on the version frame. Each version is a struct naming its
// compute definition (Compute) and creation request (Create) and giving compile:
//
//     struct Version {
//         static constexpr unsigned number = N;
//         using Compute = DataLabComputeVN;
//         using Create = CreateDataLabComputeVN;
//         static error::Result<DataRoom> compile(const Compute&, FeatureSet, const feature::Requirements&);
//     };
//
// Every version is read, created, updated and reported on; creation is the same rule for all of
// them (creation.hpp). Versions 13 to 15 compile (graph/graph.hpp); the compile of versions 0 to
// 12 is refused as not built yet until their compilers land, one entry each below.
#pragma once

#include <string>

#include "vob/data_lab/graph/graph.hpp"
#include "vob/data_lab/records.hpp"
#include "vob/data_lab/v13/version.hpp"
#include "vob/data_lab/v14/version.hpp"
#include "vob/data_lab/v15/version.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/version_frame/frame.hpp"

namespace vob::data_lab {

namespace records {

// A version whose compile is not built yet.
template <unsigned N>
struct UnbuiltVersion {
    static constexpr unsigned number = N;
    using Compute = DataLabCompute<N>;
    using Create = CreateDataLabCompute<N>;

    static std::string not_built() { return "Data-lab compute version v" + std::to_string(N) + " is not built yet"; }
    static error::Result<proto::data_room::DataRoom> compile(const Compute&, FeatureSet, const feature::Requirements&) {
        return error::fail(not_built());
    }
};

}  // namespace records

namespace v0 { using Version = records::UnbuiltVersion<0>; }
namespace v1 { using Version = records::UnbuiltVersion<1>; }
namespace v2 { using Version = records::UnbuiltVersion<2>; }
namespace v3 { using Version = records::UnbuiltVersion<3>; }
namespace v4 { using Version = records::UnbuiltVersion<4>; }
namespace v5 { using Version = records::UnbuiltVersion<5>; }
namespace v6 { using Version = records::UnbuiltVersion<6>; }
namespace v7 { using Version = records::UnbuiltVersion<7>; }
namespace v8 { using Version = records::UnbuiltVersion<8>; }
namespace v9 { using Version = records::UnbuiltVersion<9>; }
namespace v10 { using Version = records::UnbuiltVersion<10>; }
namespace v11 { using Version = records::UnbuiltVersion<11>; }
namespace v12 { using Version = records::UnbuiltVersion<12>; }

using BuiltVersions =
    version_frame::VersionList<records::Family, v0::Version, v1::Version, v2::Version, v3::Version, v4::Version,
                               v5::Version, v6::Version, v7::Version, v8::Version, v9::Version, v10::Version,
                               v11::Version, v12::Version, v13::Version, v14::Version, v15::Version>;

namespace records {

// The version-tagged values: a compute definition and a creation request of any version, read
// (and, for compute definitions, written) as {"<tag>": <the version's record>}. Declared beside
// the family's traits, where argument-dependent lookup finds them.
template <class V>
using ComputeOf = typename V::Compute;
template <class V>
using CreateOf = typename V::Create;

template <class List>
constexpr auto describe(json::For<version_frame::Tagged<ComputeOf, List>>) {
    return version_frame::tagged_json<version_frame::Tagged<ComputeOf, List>>("DataLabCompute");
}
template <class List>
constexpr auto describe(json::For<version_frame::Tagged<CreateOf, List>>) {
    return version_frame::tagged_json<version_frame::Tagged<CreateOf, List>>("CreateDataLab");
}

}  // namespace records

}  // namespace vob::data_lab
