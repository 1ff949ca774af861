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
#include "vob/data_lab/version_list.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/version_frame/frame.hpp"

namespace vob::data_lab {

using BuiltVersions = VersionsFound::In<version_frame::VersionList, records::Family>;

}  // namespace vob::data_lab
