// The compute versions of data labs on the version frame. Each version is a struct naming its
// compute definition (Compute) and creation request (Create) and giving compile:
//
//     struct Version {
//         static constexpr unsigned number = N;
//         using Compute = DataLabComputeVN;
//         using Create = CreateDataLabComputeVN;
//         static error::Result<DataRoom> compile(const Compute&, FeatureSet, const models::feature::Requirements&);
//     };
//
// Every version is read, created, updated and reported on; creation is the same rule for all of
// them (creation.hpp). Every version compiles on the one statistics graph (graph/graph.hpp) with a
// policy row of its own (vN/version.hpp).
#pragma once

#include <string>

#include "vob/data_lab/graph/graph.hpp"
#include "vob/data_lab/records.hpp"
#include "vob/data_lab/v0/version.hpp"
#include "vob/data_lab/v1/version.hpp"
#include "vob/data_lab/v2/version.hpp"
#include "vob/data_lab/v3/version.hpp"
#include "vob/data_lab/v4/version.hpp"
#include "vob/data_lab/v5/version.hpp"
#include "vob/data_lab/v6/version.hpp"
#include "vob/data_lab/v7/version.hpp"
#include "vob/data_lab/v8/version.hpp"
#include "vob/data_lab/v9/version.hpp"
#include "vob/data_lab/v10/version.hpp"
#include "vob/data_lab/v11/version.hpp"
#include "vob/data_lab/v12/version.hpp"
#include "vob/data_lab/v13/version.hpp"
#include "vob/data_lab/v14/version.hpp"
#include "vob/data_lab/v15/version.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/version_frame/frame.hpp"

namespace vob::data_lab {

using BuiltVersions =
    version_frame::VersionList<records::Family, v0::Version, v1::Version, v2::Version, v3::Version, v4::Version,
                               v5::Version, v6::Version, v7::Version, v8::Version, v9::Version, v10::Version,
                               v11::Version, v12::Version, v13::Version, v14::Version, v15::Version>;

}  // namespace vob::data_lab
