// RA-vazev compute version 6: version 5 validating with generation 11, with its own package
// archive.
#pragma once

#include "vob/ab_media/v5/version.hpp"

namespace vob::ab_media::v6 {

inline constexpr compiler::CompilerPolicy policy = [] {
    compiler::CompilerPolicy p = v5::policy;
    p.add_nodes_for_validation = validation::add_nodes_v11;
    p.package_archive = "scripts/ab_media/v6/qj_media_dcr.tar.gz";
    return p;
}();

using Version = compiler::CompilerVersion<6, policy>;

}  // namespace vob::ab_media::v6
