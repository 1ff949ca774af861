#include "vob/data_lab/compatibility.hpp"

#include <algorithm>

namespace vob::data_lab::compiler {

bool is_compatible_with_lookalike_requirements(const feature::Requirements& provides,
                                               const feature::Requirements& room) {
    const bool room_accepts_data_lab = std::ranges::all_of(provides.required, [&](const feature::RequirementFlag& flag) {
        return room.contains_optional(flag) || room.contains_required(flag);
    });
    const bool data_lab_meets_room = std::ranges::all_of(room.required, [&](const feature::RequirementFlag& flag) {
        return provides.contains_optional(flag) || provides.contains_required(flag);
    });
    return room_accepts_data_lab && data_lab_meets_room;
}

bool is_compatible_with_consumer_requirements(const feature::Requirements& provides,
                                              const feature::ConsumerRequirements& room) {
    return room.is_compatible_with(provides);
}

}  // namespace vob::data_lab::compiler
