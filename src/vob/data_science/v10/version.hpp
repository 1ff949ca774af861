// Data-science version 10: version 9 under version 10 names, compiled exactly as version 9
// compiles it.
#pragma once

#include "vob/data_science/records.hpp"
#include "vob/data_science/v9/version.hpp"

namespace vob::data_science::v10 {

inline constexpr const node_model::NodeCompilerPolicy& policy = v9::policy;

using Version = node_model::NodeModelVersion<10, policy>;

}  // namespace vob::data_science::v10
