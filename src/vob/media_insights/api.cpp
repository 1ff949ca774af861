#include "vob/media_insights/api.hpp"

#include "vob/media/room_entry_points.hpp"

// The entry points over the family's rooms (vob/media/entry_points.hpp), compiled here.
template struct vob::media::Rooms<&vob::media_insights::read, &vob::media_insights::create,
                                  &vob::media_insights::compile, &vob::media_insights::write>;
