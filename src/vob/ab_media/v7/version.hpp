// RA-vazev compute version 7: version 6 validating with generation 12, with its own package
// archive and scripts (no Spark sessions sized from their input files).
#pragma once

#include <array>
#include <string_view>

#include "vob/ab_media/v6/version.hpp"

namespace vob::ab_media::v7 {

inline constexpr std::array<std::string_view, 1> directories{"scripts/ab_media/v7/"};

inline constexpr compiler::CompilerPolicy policy = [] {
    compiler::CompilerPolicy p = v6::policy;
    p.add_nodes_for_validation = validation::add_nodes_v12;
    p.package_archive = "scripts/ab_media/v7/qj_media_dcr.tar.gz";
    p.scripts = {directories};
    return p;
}();

using Version = compiler::CompilerVersion<7, policy>;

}  // namespace vob::ab_media::v7
