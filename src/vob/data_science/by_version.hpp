// The three version-tagged values of the core (a room, a commit, a commit compile context) as
// values of the shared version frame: a std::variant with one alternative per version of a
// VersionList, in list order, and the JSON form {"<tag>": <the version's own JSON>}.
#pragma once

#include <string_view>

#include "vob/data_science/version.hpp"
#include "vob/json/json.hpp"
#include "vob/version_frame/frame.hpp"

namespace vob::data_science {

template <class V>
using RoomOf = typename V::Room;
template <class V>
using CommitOf = typename V::Commit;
template <class V>
using ContextOf = typename V::Context;

// A room, commit or context of one version out of `List`: `Member<V>` at the position of V.
template <template <class> class Member, class List>
using ByVersion = version_frame::Tagged<Member, List>;

using version_frame::take_version;
using version_frame::version_of;

// Rooms and commits are read and written as {"<tag>": <the version's own JSON>}.
template <class List>
constexpr auto describe(json::For<ByVersion<RoomOf, List>>) {
    return version_frame::tagged_json<ByVersion<RoomOf, List>>("DataScienceDataRoom");
}
template <class List>
constexpr auto describe(json::For<ByVersion<CommitOf, List>>) {
    return version_frame::tagged_json<ByVersion<CommitOf, List>>("DataScienceCommit");
}

}  // namespace vob::data_science
