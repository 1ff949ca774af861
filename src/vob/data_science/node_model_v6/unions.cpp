// Copying, moving, comparing and destroying the union records of the version 6 node model,
// compiled here for every file that holds them.
#include "vob/data_science/node_model_v6/nodes.hpp"

namespace vob::data_science::node_model_v6 {

VOB_OUT_OF_LINE_VARIANT_DEFINE(ComputationNodeKindV6)

}  // namespace vob::data_science::node_model_v6

template struct vob::data_science::node_model_v4::NodeKindOf<6, vob::data_science::node_model_v6::ComputationNodeKindV6>;
template struct vob::data_science::node_model_v4::CommitKindOf<6, vob::data_science::node_model_v6::NodeV6>;
