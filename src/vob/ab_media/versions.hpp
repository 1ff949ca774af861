// The compute versions of RA-vazev rooms on the version frame, oldest first. Each version is a
// struct naming its creation request (Create) and compute definition (Compute) and giving create,
// compile and, from version 1 on, the upgrade from the previous version's definition; every
// version is the shared compiler with a policy row of its own (vN/version.hpp).
#pragma once

#include "vob/ab_media/records.hpp"
#include "vob/ab_media/v0/version.hpp"
#include "vob/ab_media/v1/version.hpp"
#include "vob/ab_media/v2/version.hpp"
#include "vob/ab_media/v3/version.hpp"
#include "vob/ab_media/v4/version.hpp"
#include "vob/ab_media/v5/version.hpp"
#include "vob/ab_media/v6/version.hpp"
#include "vob/ab_media/v7/version.hpp"
#include "vob/version_frame/frame.hpp"

namespace vob::ab_media {

using BuiltVersions = version_frame::VersionList<records::Family, v0::Version, v1::Version, v2::Version, v3::Version,
                                                 v4::Version, v5::Version, v6::Version, v7::Version>;

}  // namespace vob::ab_media
