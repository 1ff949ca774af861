// The upgrade of a version 8 room to version 9: every node, of the configuration and of each
// commit, into the version 9 node model; "enableForceSparkValidation" false.
#include <utility>

#include "vob/data_science/v9/version.hpp"

namespace vob::data_science::v9 {

Version::Room Version::upgrade(v8::Version::Room room) {
    return node_model_v4::convert_room_to_node_model<9>(std::move(room));
}

}  // namespace vob::data_science::v9
