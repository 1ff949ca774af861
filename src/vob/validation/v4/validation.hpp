// Validation nodes, generation 4: with the log node X_validation_log; the dataset is written
// as Parquet when asked.
// Arguments of add_nodes_for_validation: the list, the dataset's id X, the id of the node
// supplying it, the rules, the static-content and Python enclave specification ids and
// protocols, write_parquet. The nodes are those of script_validation.hpp.
#pragma once

#include "vob/validation/script_validation.hpp"

namespace vob::validation::v4 {

using validation::VALIDATION_REPORT_FILENAME;

inline constexpr ScriptValidationBuilder<script_policies::v4> add_nodes_for_validation{};

}  // namespace vob::validation::v4
