// Validation nodes, generation 2, the base pipeline: the dataset is handed on as CSV, there is
// no log node and X_validation keeps its log on error only.
// Arguments of add_nodes_for_validation: the list, the dataset's id X, the id of the node
// supplying it, the rules, the static-content and Python enclave specification ids and
// protocols. The nodes are those of script_validation.hpp.
#pragma once

#include "vob/validation/script_validation.hpp"

namespace vob::validation::v2 {

using validation::VALIDATION_REPORT_FILENAME;

inline constexpr ScriptValidationBuilder<script_policies::v2> add_nodes_for_validation{};

// "{X}_validation_report".
using validation::get_validation_report_id;

}  // namespace vob::validation::v2
