// The node compiler of data-science version 15: version 16's (v16/shared/node_compiler.hpp) with
// the table leaves validated by validation generation 14, whose shared validation environment
// pins qj_validation 0.1.8. Nothing else differs.
#pragma once

#include "vob/data_science/v16/shared/node_compiler.hpp"
#include "vob/validation/v14/validation.hpp"

namespace vob::data_science::v15::shared {

namespace policies {
inline constexpr v16::shared::NodeCompilerPolicy v15 = [] {
    v16::shared::NodeCompilerPolicy policy = v16::shared::policies::v16;
    policy.validate_table = &v16::shared::validate_with_package<validation::v14::add_nodes_for_validation>;
    return policy;
}();
}  // namespace policies

}  // namespace vob::data_science::v15::shared
