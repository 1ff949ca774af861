// The data-science versions this build accepts, oldest first: one for each version directory vN/
// (the build names them in "vob/data_science/version_list.hpp"). The room and commit envelopes,
// the commit compile context, dispatch and upgrade chaining all follow from this one list. Tags
// of versions not listed are refused when a room or commit is read (the reader's unknown-variant
// error, which names the tags listed here).
#pragma once

#include "vob/data_science/version.hpp"
#include "vob/data_science/version_list.hpp"

namespace vob::data_science {

using BuiltVersions = VersionsFound::In<VersionList>;

}  // namespace vob::data_science
