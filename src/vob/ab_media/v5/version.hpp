// RA-vazev compute version 5: version 4 validating with generation 10.
#pragma once

#include "vob/ab_media/v4/version.hpp"

namespace vob::ab_media::v5 {

inline constexpr compiler::CompilerPolicy policy = [] {
    compiler::CompilerPolicy p = v4::policy;
    p.add_nodes_for_validation = validation::add_nodes_v10;
    return p;
}();

using Version = compiler::CompilerVersion<5, policy>;

}  // namespace vob::ab_media::v5
