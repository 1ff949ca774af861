// Validation nodes, generation 14: qj_validation 0.1.8, installed into the environment
// "__validation_python_env" shared by all datasets.
// Arguments of add_nodes_for_validation: the list, the id of the node supplying the dataset Y, the
// dataset's id X, the rules, the static-content and Python enclave specification ids and
// protocols, should_write_parquet, force_spark_validation, should_drop_invalid_rows. The nodes are
// those of package_validation.hpp.
#pragma once

#include "vob/validation/package_validation.hpp"

namespace vob::validation::v14 {

using validation::VALIDATION_REPORT_FILENAME;

inline constexpr PackageValidationBuilder add_nodes_for_validation{policies::v14};

}  // namespace vob::validation::v14
