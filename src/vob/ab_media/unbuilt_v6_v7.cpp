// Versions 6 and 7 have no compiler yet: their creation and compile are refused, naming the
// version. The version 6 and 7 compiler replaces this whole file by its own definitions of the
// four functions (versions.hpp).
#include "vob/ab_media/versions.hpp"

namespace vob::ab_media {
VOB_AB_MEDIA_NOT_BUILT(6)
VOB_AB_MEDIA_NOT_BUILT(7)
}  // namespace vob::ab_media
