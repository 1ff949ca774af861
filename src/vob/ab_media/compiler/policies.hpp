// The two compute versions of the shared RA-vazev compiler. They build the same graph; version 6
// validates its datasets with validation generation 11 and carries its own package archive and
// its own scripts for the nodes whose Spark sessions are sized from their input files (the other
// scripts are those of version 7).
#pragma once

#include "vob/ab_media/compiler/compiler.hpp"
#include "vob/resources/embedded.hpp"
#include "vob/validation/v11/validation.hpp"
#include "vob/validation/v12/validation.hpp"

namespace vob::ab_media::compiler {

inline constexpr CompilerPolicy v7_policy{
    .add_nodes_for_validation = validation::v12::add_nodes_for_validation,
    .package_archive = resources::scripts_ab_media_v7_qj_media_dcr_tar_gz,
    .requirements = resources::scripts_ab_media_v7_requirements_txt,
    .scripts = script_table({"scripts/ab_media/v7/"}),
};

inline constexpr CompilerPolicy v6_policy{
    .add_nodes_for_validation = validation::v11::add_nodes_for_validation,
    .package_archive = resources::scripts_ab_media_v6_qj_media_dcr_tar_gz,
    .requirements = resources::scripts_ab_media_v7_requirements_txt,
    .scripts = script_table({"scripts/ab_media/v6/", "scripts/ab_media/v7/"}),
};

}  // namespace vob::ab_media::compiler
