// Data-science version 6: rooms and commits of the version 6 node model (NodeV6), with the
// configuration member "enableAirlock" (carried), compiled through the version 9 node model with
// table leaves validated by validation generation 3 after both of their specifications are looked
// up; and the upgrade of a version 5 room (upgrade.cpp: nodes and commits into the version 6 node
// model, "enableAllowEmptyFilesInValidation" and "enableAirlock" false).
#pragma once

#include "vob/data_science/node_model_v4/policy.hpp"
#include "vob/data_science/records.hpp"
#include "vob/data_science/v5/version.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::v6 {

inline constexpr node_model::NodeCompilerPolicy policy =
    node_model_v4::policy(&node_model_v4::validate_with_script<validation::add_nodes_v3>, true);

struct Version : node_model::NodeModelVersion<6, policy, records::Records<6>> {
    static Room upgrade(v5::Version::Room room);
};

}  // namespace vob::data_science::v6
