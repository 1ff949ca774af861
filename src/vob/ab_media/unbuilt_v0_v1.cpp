// Versions 0 and 1 have no compiler yet: their creation and compile are refused, naming the
// version. A compiler for one of them replaces its line here by its own definitions (versions.hpp).
#include "vob/ab_media/versions.hpp"

namespace vob::ab_media {
VOB_AB_MEDIA_NOT_BUILT(0)
VOB_AB_MEDIA_NOT_BUILT(1)
}  // namespace vob::ab_media
