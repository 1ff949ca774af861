// The JSON of the node records that every node model reads (leaf, `sqlite`, `post`), compiled here
// once rather than in each node model's nodes.cpp.
#include "vob/data_science/shared/records/leaf_sqlite_post.hpp"

VOB_JSON_INSTANTIATE(vob::data_science::shared::LeafNodeV2);
VOB_JSON_INSTANTIATE(vob::data_science::shared::SqliteComputationNode);
VOB_JSON_INSTANTIATE(vob::data_science::shared::PostComputationNode);
