// Versions 0 to 5 have no compiler yet: their creation and compile are refused, naming the
// version. A compiler for one of them replaces its line here by its own definitions (versions.hpp).
#include "vob/ab_media/versions.hpp"

namespace vob::ab_media {
VOB_AB_MEDIA_NOT_BUILT(0)
VOB_AB_MEDIA_NOT_BUILT(1)
VOB_AB_MEDIA_NOT_BUILT(2)
VOB_AB_MEDIA_NOT_BUILT(3)
VOB_AB_MEDIA_NOT_BUILT(4)
VOB_AB_MEDIA_NOT_BUILT(5)
}  // namespace vob::ab_media
