// Copying, moving and destroying the room, commit and context of every built version, compiled here
// once for every file that holds them (each is a call into the slice that compiles its version's
// records).
#include "vob/data_science/commit.hpp"
#include "vob/data_science/commit_compile_context.hpp"
#include "vob/data_science/data_room.hpp"

template struct vob::version_frame::Tagged<vob::data_science::RoomOf, vob::data_science::BuiltVersions>;
template struct vob::version_frame::Tagged<vob::data_science::CommitOf, vob::data_science::BuiltVersions>;
template struct vob::version_frame::Tagged<vob::data_science::ContextOf, vob::data_science::BuiltVersions>;
