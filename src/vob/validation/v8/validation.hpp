// Validation nodes, generation 8: qj_validation 0.1.1-rc2, installed into an environment of the
// dataset's own, X_validation (looked for by its activation script alone).
// Arguments of add_nodes_for_validation: the list, the dataset's id X, the id of the node
// supplying it Y, the rules, the static-content and Python enclave specification ids and
// protocols, should_write_parquet, force_spark_validation, should_drop_invalid_rows. The nodes are
// those of package_validation.hpp.
#pragma once

#include <string>
#include <string_view>

#include "vob/validation/package_validation.hpp"
#include "vob/validation/python_env.hpp"

namespace vob::validation::v8 {

using validation::VALIDATION_REPORT_FILENAME;

inline constexpr PackageValidationBuilder add_nodes_for_validation{policies::v8};

// "{X}_validation_report".
using validation::get_validation_report_id;

// "{X}_validation_env_report": the build report of the environment of dataset X.
inline std::string get_validation_env_report_id(std::string_view leaf_id) {
    return validation::get_env_report_id(std::string(leaf_id) + "_validation");
}

}  // namespace vob::validation::v8
