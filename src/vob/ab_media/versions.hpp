// The compute versions of RA-vazev rooms on the version frame, oldest first. Each version is a
// struct naming its creation request (Create) and compute definition (Compute) and giving create,
// compile and, from version 1 on, the upgrade from the previous version's definition; every
// version is the shared compiler with a policy row of its own (vN/version.hpp).
#pragma once

#include "vob/ab_media/records.hpp"
#include "vob/ab_media/version_list.hpp"
#include "vob/version_frame/frame.hpp"

namespace vob::ab_media {

using BuiltVersions = VersionsFound::In<version_frame::VersionList, records::Family>;

}  // namespace vob::ab_media
