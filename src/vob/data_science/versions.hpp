// The data-science versions this build accepts, oldest first. A version joins by including its
// header here and adding its `Version` to the list; the room and commit envelopes, the commit
// compile context, dispatch and upgrade chaining all follow from this one list. Tags of versions
// not listed are refused when a room or commit is read (the reader's unknown-variant error,
// which names the tags listed here).
#pragma once

#include "vob/data_science/v4/version.hpp"
#include "vob/data_science/v5/version.hpp"
#include "vob/data_science/v6/version.hpp"
#include "vob/data_science/v7/version.hpp"
#include "vob/data_science/v8/version.hpp"
#include "vob/data_science/v9/version.hpp"
#include "vob/data_science/v10/version.hpp"
#include "vob/data_science/v11/version.hpp"
#include "vob/data_science/v12/version.hpp"
#include "vob/data_science/v13/version.hpp"
#include "vob/data_science/v14/version.hpp"
#include "vob/data_science/v15/version.hpp"
#include "vob/data_science/v16/version.hpp"
#include "vob/data_science/version.hpp"

namespace vob::data_science {

using BuiltVersions = VersionList<v4::Version, v5::Version, v6::Version, v7::Version, v8::Version, v9::Version,
                                  v10::Version, v11::Version, v12::Version, v13::Version, v14::Version, v15::Version,
                                  v16::Version>;

}  // namespace vob::data_science
