// Whether a data lab and a media data room fit: the data lab provides everything the room
// requires, and the room accepts every capability the data lab requires. The data lab's side
// is its provided requirements; its compute definition plays no part.
#pragma once

#include "vob/models/consumer_requirements.hpp"
#include "vob/models/feature.hpp"

namespace vob::data_lab {

// A lookalike-media room, whose side is a Requirements: every flag the data lab requires is in
// one of the room's two lists, and every flag the room requires is in one of the data lab's.
bool is_compatible_with_lookalike_requirements(const models::feature::Requirements& provides,
                                               const models::feature::Requirements& room);

// A media-insights or RA-vazev room, whose side is its consumer requirements.
bool is_compatible_with_consumer_requirements(const models::feature::Requirements& provides,
                                              const models::feature::ConsumerRequirements& room);

}  // namespace vob::data_lab
