// Data-lab compute version 15: the statistics graph (graph/graph.hpp) with validation
// generation 15 and its own package archive.
#pragma once

#include "vob/data_lab/graph/graph.hpp"
#include "vob/resources/embedded.hpp"
#include "vob/validation/v15/validation.hpp"

namespace vob::data_lab::v15 {

inline constexpr graph::StatisticsPolicy policy{
    .add_nodes_for_validation = validation::v15::add_nodes_for_validation,
    .package_archive = resources::scripts_data_lab_v15_qj_media_dcr_tar_gz,
};

using Version = graph::StatisticsVersion<15, policy>;

}  // namespace vob::data_lab::v15
