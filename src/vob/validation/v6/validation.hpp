// Validation nodes, generation 6: as generation 5 with a runner of its own.
// Arguments of add_nodes_for_validation: the list, the dataset's id X, the id of the node
// supplying it, the rules, the static-content and Python enclave specification ids and
// protocols, write_parquet, force_spark. The nodes are those of script_validation.hpp.
#pragma once

#include "vob/validation/script_validation.hpp"

namespace vob::validation::v6 {

using validation::VALIDATION_REPORT_FILENAME;

inline constexpr ScriptValidationBuilder<script_policies::v6> add_nodes_for_validation{};

// "{X}_validation_report".
using validation::get_validation_report_id;

}  // namespace vob::validation::v6
