// The versions of lookalike-media rooms on the version frame, in two lists:
//
//   room versions     the flat rooms (vN/); "v3": the envelope around a computation (v3/)
//   compute versions  the computation of a version 3 room (v3/compute/vN/)
//
// A compute version is a struct naming its stored computation (Compute) and creation input
// (Create) and giving compile:
//
//     struct Version {
//         static constexpr unsigned number = N;
//         using Compute = LookalikeMediaDcrComputeVN;
//         using Create = CreateLookalikeMediaDcrComputeVN;
//         static error::Result<DataRoom> compile(const Compute&, const features&, const Requirements&);
//     };
//
// A room version names its room (Room) and creation request (Create) and gives compile; the
// flat rooms are created unchanged and answer their features and requirements from the record.
//
// Every version compiles on the one lookalike graph (graph/graph.hpp) with its own policy; a
// version whose enclave resources are not all embedded yet is refused at compile, naming the
// first missing one.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "vob/json/known_or_unknown.hpp"
#include "vob/media/compiled_room.hpp"
#include "vob/lookalike_media/records.hpp"
#include "vob/lookalike_media/room_list.hpp"
#include "vob/lookalike_media/room_numbers.hpp"
#include "vob/lookalike_media/version_list.hpp"
#include "vob/lookalike_media/version_numbers.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/version_frame/frame.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::lookalike_media::records {

// The family's traits for the version frame: room versions and compute versions.
struct RoomFamily {
    static constexpr std::string_view name = "lookalike-media room";
    static constexpr std::string_view upgraded = "Lookalike-media rooms";  // never upgraded
    static constexpr unsigned oldest = lookalike_media::oldest_version;
    static constexpr unsigned latest = lookalike_media::latest_version;
    static constexpr version_frame::TaggedNames tagged_names{.create = "CreateLookalikeMediaDataRoom",
                                                             .room = "LookalikeMediaDataRoom"};
};
struct ComputeFamily {
    static constexpr std::string_view name = "lookalike-media compute";
    static constexpr std::string_view upgraded = "Lookalike-media computations";  // never upgraded
    static constexpr unsigned oldest = v3::compute::oldest_version;
    static constexpr unsigned latest = v3::compute::latest_version;
    static constexpr version_frame::TaggedNames tagged_names{.compute = "LookalikeMediaDcrCompute",
                                                             .create = "CreateLookalikeMediaDcrCompute"};
};

using ComputeVersions = v3::compute::VersionsFound::In<version_frame::VersionList, ComputeFamily>;

// The version-tagged values over the compute versions: a computation and a creation input of
// any compute version, {"<tag>": <the version's record>}.
using version_frame::ComputeOf;
using version_frame::CreateOf;
using AnyCompute = version_frame::Tagged<ComputeOf, ComputeVersions>;
using AnyCreateCompute = version_frame::Tagged<CreateOf, ComputeVersions>;

// The computation of a version 3 room: a computation of a known version, or Unknown (nothing of
// the value kept; written back as null) when the value does not read as one.
using ComputeOrUnknown = json::KnownOrUnknown<AnyCompute>;

// Room version 3: the feature list and requirements decided at creation, and the computation.
struct LookalikeMediaDcrWrapper {
    std::vector<std::string> features;
    models::feature::Requirements consumes;
    ComputeOrUnknown compute;
    friend bool operator==(const LookalikeMediaDcrWrapper&, const LookalikeMediaDcrWrapper&) = default;
};

constexpr auto describe(json::For<LookalikeMediaDcrWrapper>) {
    using T = LookalikeMediaDcrWrapper;
    return json::record<T>("LookalikeMediaDcrWrapper", json::required("features", &T::features),
                           json::required("consumes", &T::consumes), json::required("compute", &T::compute));
}

// Room version 3: the envelope, created from a computation's creation input.
struct WrapperRoomVersion {
    static constexpr unsigned number = 3;
    using Room = LookalikeMediaDcrWrapper;
    using Create = AnyCreateCompute;

    static error::Result<media::graph::CompiledRoom> compile(const Room& room);
};

}  // namespace vob::lookalike_media::records

namespace vob::lookalike_media::v3 {
using Version = records::WrapperRoomVersion;
using records::LookalikeMediaDcrWrapper;
using LookalikeMediaDcrComputeOrUnknown = records::ComputeOrUnknown;
}  // namespace vob::lookalike_media::v3

namespace vob::lookalike_media::records {

// The flat rooms, then the envelope.
using RoomVersions = lookalike_media::VersionsFound::Then<v3::Version>::In<version_frame::VersionList, RoomFamily>;

using version_frame::RoomOf;

}  // namespace vob::lookalike_media::records

namespace vob::lookalike_media::v3::compute {
using LookalikeMediaDcrCompute = records::AnyCompute;
using CreateLookalikeMediaDcrCompute = records::AnyCreateCompute;
}  // namespace vob::lookalike_media::v3::compute

// Read and written in records.cpp and data_room.cpp only.
VOB_JSON_EXTERN(vob::lookalike_media::records::AnyCompute);
VOB_JSON_EXTERN(vob::lookalike_media::records::AnyCreateCompute);
VOB_JSON_EXTERN(vob::lookalike_media::records::LookalikeMediaDcrWrapper);
