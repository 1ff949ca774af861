// The validation generations, oldest first: each is one builder under its generation's policy,
// add_nodes_v<N>(list, dataset), adding the validation nodes of one dataset X to the list. Every
// builder takes the one record ValidatedDataset (dataset.hpp): X, the id of the node supplying it,
// the rules, the static-content and Python enclaves, the switches and the list's index. A
// generation uses the switches it has and leaves the others aside.
//
// Generations 2 to 7 run a script over the dataset (the nodes of script_validation.hpp). Their
// switches: from generation 4 write_parquet, from generation 5 force_spark.
//   2  the base pipeline: the dataset is handed on as CSV, there is no log node and X_validation
//      keeps its log on error only
//   3  as generation 2 with a runner of its own
//   4  with the log node X_validation_log; the dataset is written as Parquet when asked
//   5  as 4, and the runner uses Spark whatever the input size when asked
//   6  as generation 5 with a runner of its own
//   7  as generation 5 with a runner of its own
//
// Generations 8 to 15 install the qj_validation package into a Python environment (the nodes of
// package_validation.hpp). Their switches: write_parquet, force_spark and drop_invalid_rows
// (written to X_validation_args as should_write_parquet, force_spark_validation and
// should_drop_invalid_rows).
//   8  qj_validation 0.1.1-rc2, in an environment of the dataset's own, X_validation (looked for
//      by its activation script alone)
//   9  qj_validation 0.1.2
//  10  qj_validation 0.1.3 (pin without a final line feed)
//  11  qj_validation 0.1.4 (pin without a final line feed)
//  12  qj_validation 0.1.5
//  13  qj_validation 0.1.7
//  14  qj_validation 0.1.8
//  15  qj_validation 0.2.1
//      from generation 9 on in the environment "__validation_python_env" shared by all datasets
//
// Every generation names its report "{X}_validation_report" (get_validation_report_id) with the
// file VALIDATION_REPORT_FILENAME; the shared environment reports as
// "__validation_python_env_env_report" (get_validation_env_report_id).
#pragma once

#include <string>
#include <string_view>

#include "vob/validation/package_validation.hpp"
#include "vob/validation/python_env.hpp"
#include "vob/validation/script_validation.hpp"

namespace vob::validation {

inline constexpr ScriptValidationBuilder<script_policies::v2> add_nodes_v2{};
inline constexpr ScriptValidationBuilder<script_policies::v3> add_nodes_v3{};
inline constexpr ScriptValidationBuilder<script_policies::v4> add_nodes_v4{};
inline constexpr ScriptValidationBuilder<script_policies::v5> add_nodes_v5{};
inline constexpr ScriptValidationBuilder<script_policies::v6> add_nodes_v6{};
inline constexpr ScriptValidationBuilder<script_policies::v7> add_nodes_v7{};
inline constexpr PackageValidationBuilder add_nodes_v8{policies::v8};
inline constexpr PackageValidationBuilder add_nodes_v9{policies::v9};
inline constexpr PackageValidationBuilder add_nodes_v10{policies::v10};
inline constexpr PackageValidationBuilder add_nodes_v11{policies::v11};
inline constexpr PackageValidationBuilder add_nodes_v12{policies::v12};
inline constexpr PackageValidationBuilder add_nodes_v13{policies::v13};
inline constexpr PackageValidationBuilder add_nodes_v14{policies::v14};
inline constexpr PackageValidationBuilder add_nodes_v15{policies::v15};

// "{X}_validation_env_report": the build report of the environment of dataset X under
// generation 8.
inline std::string get_dataset_env_report_id(std::string_view leaf_id) {
    return get_env_report_id(std::string(leaf_id) + "_validation");
}

}  // namespace vob::validation
