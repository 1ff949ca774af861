// Validation nodes of the generations that validate with a runner script of their own
// (generations 2 to 7). For one dataset X, read from the output of node I, they append:
//
//   shared, once per element list:
//     "__validation_script"   static: the generation's runner (run_validation.py)
//     "__validation_check"    static: the gate (check_validation.py)
//   per dataset, in this order:
//     X_validation_config     static: the column and table rules (validation_config)
//     X_validation            container: python /input/run_validation.py on /input/input_data;
//                             output: the dataset (dataset.csv or dataset.parquet), types, report
//     X_validation_log        container: the log of X_validation (generations 4 to 7)
//     X_validation_report     container: the report of X_validation
//     X_validation_check      container: succeeds only when the report's outcome is PASSED
//
// The generations differ only in data, held by a ScriptValidationPolicy: the runner's path,
// whether the log node exists (X_validation then keeps its log on success as well, for the log
// node to publish) and which switches of the dataset's record `add_nodes_for_validation` uses.
//
// Shared nodes are found in the list by identifier and must be the nodes these builders make
// (apart from their enclave specification); a dataset's own nodes may not take a shared
// identifier. Anything else is refused and the list is left as it was.
#pragma once

#include <cstdint>
#include <string_view>

#include "vob/base/error.hpp"
#include "vob/models/validation_config.hpp"
#include "vob/validation/dataset.hpp"
#include "vob/validation/nodes.hpp"

namespace vob::validation {

// The switches of ValidatedDataset that a generation has.
enum class ScriptRunArguments {
    None,                      // the dataset is written as CSV
    WriteParquet,              // write_parquet
    WriteParquetAndForceSpark  // write_parquet, force_spark
};

struct ScriptValidationPolicy {
    std::string_view runner_path;  // below resources/: the runner "__validation_script" serves
    bool log_node = false;
    ScriptRunArguments arguments = ScriptRunArguments::None;
};

namespace script_policies {
using enum ScriptRunArguments;

inline constexpr ScriptValidationPolicy v2{"scripts/validation_pipeline/v2/run_validation.py", false, None};
inline constexpr ScriptValidationPolicy v3{"scripts/validation_pipeline/v3/run_validation.py", false, None};
inline constexpr ScriptValidationPolicy v4{"scripts/validation_pipeline/v4/run_validation.py", true,
                                           WriteParquet};
inline constexpr ScriptValidationPolicy v5{"scripts/validation_pipeline/v5/run_validation.py", true,
                                           WriteParquetAndForceSpark};
inline constexpr ScriptValidationPolicy v6{"scripts/validation_pipeline/v6/run_validation.py", true,
                                           WriteParquetAndForceSpark};
inline constexpr ScriptValidationPolicy v7{"scripts/validation_pipeline/v7/run_validation.py", true,
                                           WriteParquetAndForceSpark};
}  // namespace script_policies

// Appends the validation nodes of `dataset` (read from the output of its input node, which may be
// the dataset itself), looking shared nodes up in its index when it names one. Of its switches,
// those the policy's arguments name are used (write_parquet, force_spark); drop_invalid_rows is
// not a switch of these generations. Nothing is appended when it fails.
error::Result<void> add_script_validation_nodes(const ScriptValidationPolicy& policy, Elements& elements,
                                                const ValidatedDataset& dataset);

// The `add_nodes_for_validation` of one generation.
template <const ScriptValidationPolicy& policy>
struct ScriptValidationBuilder {
    error::Result<void> operator()(Elements& elements, const ValidatedDataset& dataset) const {
        return add_script_validation_nodes(policy, elements, dataset);
    }
};

}  // namespace vob::validation
