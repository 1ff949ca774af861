/*
 * Instantiates the JSON reading and writing that nodes.hpp declares extern.
 */
#include "vob/data_science/v4/shared/nodes.hpp"

VOB_JSON_INSTANTIATE(vob::data_science::v4::shared::NodeV2);
VOB_JSON_INSTANTIATE(vob::data_science::v4::shared::DataScienceCommitKindV2);
