// Data-lab compute version 13: the statistics graph (graph/graph.hpp) with validation
// generation 13 and the package archive of versions 13 and 14.
#pragma once

#include "vob/data_lab/graph/graph.hpp"
#include "vob/resources/embedded.hpp"
#include "vob/validation/v13/validation.hpp"

namespace vob::data_lab::v13 {

inline constexpr graph::StatisticsPolicy policy{
    .add_nodes_for_validation = validation::v13::add_nodes_for_validation,
    .package_archive = resources::scripts_data_lab_v13_qj_media_dcr_tar_gz,
};

using Version = graph::StatisticsVersion<13, policy>;

}  // namespace vob::data_lab::v13
