// The lookalike-media room as stored (LookalikeMediaDataRoom) and its creation request
// (CreateLookalikeMediaDataRoom), and the operations on them: creation, features, requirements,
// consumed datasets and compile.
//
// A room is tagged by its room version: "v0" to "v2" hold a flat room, "v3" an envelope around
// the feature list, the requirements and a computation tagged by its compute version ("v0" to
// "v3"). A computation that does not read as any of them is kept as Unknown (written back as
// null): such a room still answers its features, requirements and consumed datasets, but its
// compile fails. Lookalike-media rooms are never upgraded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/lookalike_media/versions.hpp"
#include "vob/models/feature.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::lookalike_media {

using LookalikeMediaDataRoom = version_frame::Tagged<version_frame::RoomOf, records::RoomVersions>;
using CreateLookalikeMediaDataRoom = version_frame::Tagged<version_frame::CreateOf, records::RoomVersions>;
using records::RequirementList;

// The room a creation request describes: a flat room unchanged, or for version 3 the feature
// list, the requirements and the stored computation made of the computation's creation input.
error::Result<LookalikeMediaDataRoom> create(CreateLookalikeMediaDataRoom request);

// The room's feature flags: the envelope's list, or "GENERATE_INSIGHTS_COMPUTATION" alone for a
// flat room.
std::vector<std::string> get_features(const LookalikeMediaDataRoom& room);

// The datasets and properties the room uses (optional) and needs (required).
error::Result<models::feature::Requirements> get_requirements(const LookalikeMediaDataRoom& room);

// The requirements of a flat room (and of a version 3 room with compute version 0).
error::Result<models::feature::Requirements> legacy_consumer_list(models::format_types::v0::FormatType matching_id_format,
                                                          std::optional<models::format_types::v0::HashingAlgorithm> hash_with);

// The names of the dataset flags among the room's requirements, in order.
error::Result<RequirementList> get_consumed_datasets(const LookalikeMediaDataRoom& room);

// The room compiled by the compiler of its room version (version 3: of its compute version).
error::Result<media::graph::CompiledRoom> compile(const LookalikeMediaDataRoom& room);

// A version 3 room's computation compiled with the room's features and requirements; Unknown
// fails.
error::Result<media::graph::CompiledRoom> compile_data_room_compute(const records::ComputeOrUnknown& compute,
                                                                    const std::vector<std::string>& features,
                                                                    const models::feature::Requirements& requirements);

// Whole texts: reading failures become a CompileError with the reader's message and place.
error::Result<LookalikeMediaDataRoom> read(std::string_view text);
std::string write(const LookalikeMediaDataRoom& room);

}  // namespace vob::lookalike_media

// Read and written in data_room.cpp and create.cpp only.
VOB_JSON_EXTERN(vob::lookalike_media::LookalikeMediaDataRoom);
VOB_JSON_EXTERN(vob::lookalike_media::CreateLookalikeMediaDataRoom);
