// Copying, moving, comparing and destroying the union records of the version 9 node model,
// compiled here for every file that holds them.
#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/nodes.hpp"

namespace vob::data_science::node_model {

VOB_OUT_OF_LINE_VARIANT_DEFINE(ComputationNodeKindV9)
VOB_OUT_OF_LINE_VARIANT_DEFINE(NodeKindV9)

namespace commit {
VOB_OUT_OF_LINE_VARIANT_DEFINE(DataScienceCommitKindV9)
}  // namespace commit

}  // namespace vob::data_science::node_model
