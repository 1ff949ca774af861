// The records of every data-science version, by number (records/by_number.hpp: records::Records<N>,
// Room<N>, Commit<N>, Context<N>), declared for every file that holds them.
//
// What each version's records compile (their copying, moving and destroying, their compile and
// upgrade, their JSON) is compiled once, in the slice of its version, and only declared here, so
// that the files holding the rooms of every version merely call it.
#pragma once

#include "vob/data_science/records/by_number.hpp"
#include "vob/version_frame/json_instances.hpp"

// Compiled once, version N in a slice of its own that the build writes from the version
// directories vN/ (cmake/parts/30-data-science.cmake): the records of the versions over the node
// models of versions 4 and 6, and those of the versions over the version 9 node model.
#include "vob/data_science/version_json.hpp"
