// Validation nodes, generation 9: qj_validation 0.1.2, installed into the environment
// "__validation_python_env" shared by all datasets.
// Arguments of add_nodes_for_validation: the list, the id of the node supplying the dataset Y, the
// dataset's id X, the rules, the static-content and Python enclave specification ids and
// protocols, should_write_parquet, force_spark_validation, should_drop_invalid_rows. The nodes are
// those of package_validation.hpp.
#pragma once

#include "vob/validation/package_validation.hpp"

namespace vob::validation::v9 {

using validation::VALIDATION_REPORT_FILENAME;

inline constexpr PackageValidationBuilder add_nodes_for_validation{policies::v9};

// "{X}_validation_report".
using validation::get_validation_report_id;

}  // namespace vob::validation::v9
