// The commit compile context: the state one compile hands to the compile of the room's next
// commit, holding the context of exactly one version. It is a plain value; copies are deep.
#pragma once

#include "vob/data_science/by_version.hpp"
#include "vob/data_science/versions.hpp"

namespace vob::data_science::shared {

template <class List>
using BasicCommitCompileContext = ByVersion<ContextOf, List>;

using CommitCompileContext = BasicCommitCompileContext<BuiltVersions>;

}  // namespace vob::data_science::shared
