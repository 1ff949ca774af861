/*
 * Instantiates NodeV9's JSON reading and writing here, once.
 */
#include "vob/data_science/v9/shared/nodes.hpp"

VOB_JSON_INSTANTIATE(vob::data_science::v9::shared::NodeV9);
