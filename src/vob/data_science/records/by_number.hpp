// The rooms, commits and commit compile contexts of every data-science version, by number: the
// versions before node_model_from over the node models of versions 4 (versions 4 and 5) and 6
// (node_model_v4/rooms.hpp), those from node_model_from on over the version 9 node model
// (node_model/version.hpp); the build writes where the ranges start, from their statement in
// cmake/parts/30-data-science.cmake, into "vob/data_science/version_numbers.hpp". The record
// names in reading errors ("struct DataScienceDataRoomV16", "struct DataScienceCommitV4 with 5
// elements") come from the number.
//
// The slices include this header alone: data_science/records.hpp adds the declarations of what
// every version's slice compiles, which would make each slice build the classes of every version.
#pragma once

#include <type_traits>

#include "vob/data_science/node_model/version.hpp"
#include "vob/data_science/node_model_v4/rooms.hpp"
#include "vob/data_science/node_model_v6/nodes.hpp"
#include "vob/data_science/version_numbers.hpp"

namespace vob::data_science::records {

// The node model of version N before node_model_from: version 4's for versions 4 and 5, version
// 6's from 6 on.
template <unsigned N>
using ModelOf = std::conditional_t<(N < 6), node_model_v4::Model, node_model_v6::Model>;

// The records of version N, with their operations (node_model::Records, node_model_v4::Records).
template <unsigned N>
using Records =
    std::conditional_t<(N < node_model_from), node_model_v4::Records<N, ModelOf<N>>, node_model::Records<N>>;

template <unsigned N>
using Room = typename Records<N>::Room;
template <unsigned N>
using Commit = typename Records<N>::Commit;
template <unsigned N>
using Context = typename Records<N>::Context;

}  // namespace vob::data_science::records

