// The commit compile context: the state one compile hands to the compile of the room's next
// commit, holding the context of exactly one version. It is a plain value; copies are deep.
#pragma once

#include "vob/data_science/by_version.hpp"
#include "vob/data_science/versions.hpp"

namespace vob::data_science {

template <class List>
using BasicCommitCompileContext = ByVersion<ContextOf, List>;

using CommitCompileContext = BasicCommitCompileContext<BuiltVersions>;

// The names callers used while the context lived with the shared code.
namespace shared {
using data_science::BasicCommitCompileContext;
using data_science::CommitCompileContext;
}  // namespace shared

}  // namespace vob::data_science

// Copied, moved and destroyed in envelopes.cpp.
extern template struct vob::version_frame::Tagged<vob::data_science::ContextOf, vob::data_science::BuiltVersions>;
