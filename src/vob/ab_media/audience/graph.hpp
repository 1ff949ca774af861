// The audiences' dependency graph: which audiences a target audience depends on, directly or
// through others, and whether one of them (or the target) is a lookalike audience.
//
// Lookalike and rule-based audiences refer to others by id (their source_ref, and the
// source_ref of each combinator of a rule-based audience). The id "ALL_PUBLISHER_USERS" stands
// for all of the publisher's users: any reference may name it, and it is never looked up.
//
// Every reference that an audience not itself named as a source_ref reaches must name an
// audience of the list, whether the target depends on it or not. Both walks remember what they
// have seen, so long chains and lists where many paths meet cost linear time and no stack, and
// a reference cycle is an error: "Node with id '<target>' cannot be referenced" when the target's
// own dependencies lead back to it, "Audience with id '<id>' is part of a reference cycle"
// (naming an audience on the cycle) for any other cycle.
//
// Results come in the order of the audience list (an id's first occurrence), so the same input
// always gives the same output. Where several audiences share an id, the last one counts.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vob/ab_media/audience/audience.hpp"
#include "vob/base/error.hpp"

namespace vob::ab_media::audience {

inline constexpr std::string_view all_publisher_users = "ALL_PUBLISHER_USERS";

// The ids of the audiences that the target depends on, without the target and without ids in
// `stop` (an audience there is neither reported nor followed).
error::Result<std::vector<std::string>> get_audience_dependencies(std::string_view target_ref,
                                                                  std::span<const Audience> audiences,
                                                                  std::span<const std::string> stop);

// Whether the target or an audience it depends on is a lookalike audience.
error::Result<bool> does_audience_depend_on_lookalike_audience(std::string_view target_ref,
                                                               std::span<const Audience> audiences);

}  // namespace vob::ab_media::audience
