// Copying, moving, comparing and destroying the union records of the version 4 node model,
// compiled here for every file that holds them.
#include "vob/data_science/node_model_v4/nodes.hpp"

namespace vob::data_science::node_model_v4 {

VOB_OUT_OF_LINE_VARIANT_DEFINE(ComputationNodeKindV2)

template struct NodeKindOf<2, ComputationNodeKindV2>;
template struct CommitKindOf<2, NodeV2>;

}  // namespace vob::data_science::node_model_v4
