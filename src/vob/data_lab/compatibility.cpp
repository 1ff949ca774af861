/*
 * Decides whether a data lab's provided requirements and a room's side fit: checked in both
 * directions for a lookalike room, and by the room's own rule for consumer requirements.
 */
#include "vob/data_lab/compatibility.hpp"

#include <algorithm>

#include "vob/models/flag_index.hpp"

namespace vob::data_lab {

bool is_compatible_with_lookalike_requirements(const models::feature::Requirements& provides,
                                               const models::feature::Requirements& room) {
    // Each side's flags are indexed once, so that the check grows with the sum of the two sides.
    const models::feature::FlagIndex named_by_room{room.optional, room.required};
    const bool room_accepts_data_lab = std::ranges::all_of(
        provides.required, [&](const models::feature::RequirementFlag& flag) { return named_by_room.contains(flag); });
    // Refused already, so the data lab's index is never built; a data lab requiring
    // MULTIPLE_MATCHING_ID that the room lists nowhere fails here.
    if (!room_accepts_data_lab) return false;
    const models::feature::FlagIndex offered{provides.optional, provides.required};
    return std::ranges::all_of(room.required, [&](const models::feature::RequirementFlag& flag) { return offered.contains(flag); });
}

bool is_compatible_with_consumer_requirements(const models::feature::Requirements& provides,
                                              const models::feature::ConsumerRequirements& room) {
    return room.is_compatible_with(provides);
}

}  // namespace vob::data_lab
