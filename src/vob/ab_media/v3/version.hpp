// RA-vazev compute version 3: version 2 validating with generation 9, its validation environment
// shared again.
#pragma once

#include "vob/ab_media/v2/version.hpp"

namespace vob::ab_media::v3 {

inline constexpr compiler::CompilerPolicy policy = [] {
    compiler::CompilerPolicy p = v2::policy;
    p.add_nodes_for_validation = validation::add_nodes_v9;
    p.report_grants.validation = compiler::ValidationGrants::SharedEnvironment;
    return p;
}();

using Version = compiler::CompilerVersion<3, policy>;

}  // namespace vob::ab_media::v3
