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
// node to publish) and which run arguments `add_nodes_for_validation` takes.
//
// Shared nodes are found in the list by identifier and must be the nodes these builders make
// (apart from their enclave specification); a dataset's own nodes may not take a shared
// identifier. Anything else is refused and the list is left as it was.
#pragma once

#include <cstdint>
#include <string_view>

#include "vob/base/error.hpp"
#include "vob/models/validation_config.hpp"
#include "vob/validation/nodes.hpp"

namespace vob::validation {

// The arguments after the enclave specifications that a generation's entry point takes.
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

// How X_validation runs the runner: the dataset written as "/output/dataset.parquet" instead of
// "/output/dataset.csv"; "--force-spark" appended to the command.
struct ScriptRunOptions {
    bool write_parquet = false;
    bool force_spark = false;
};

// Appends the validation nodes of dataset `leaf_id`, read from the output of `input_node_id`
// (which may be the dataset itself), looking shared nodes up in `indexed` when it names the list's
// index. Nothing is appended when it fails.
error::Result<void> add_script_validation_nodes(const ScriptValidationPolicy& policy, Elements& elements,
                                                std::string_view leaf_id, std::string_view input_node_id,
                                                const validation_config::ValidationConfig& config,
                                                Enclave static_enclave, Enclave python_enclave,
                                                ScriptRunOptions options, IndexedBy indexed = {});

// The `add_nodes_for_validation` of one generation: the list; the dataset's id X; the id of the
// node supplying it; the rules; the static-content and the Python enclave specification ids and
// protocols; then the run arguments the policy names; optionally the list's index.
template <const ScriptValidationPolicy& policy>
struct ScriptValidationBuilder {
    error::Result<void> operator()(Elements& elements, std::string_view leaf_id, std::string_view input_node_id,
                                   const validation_config::ValidationConfig& config,
                                   std::string_view static_specification_id, std::uint32_t static_protocol,
                                   std::string_view python_specification_id, std::uint32_t python_protocol, IndexedBy indexed = {}) const
        requires(policy.arguments == ScriptRunArguments::None)
    {
        return add_script_validation_nodes(policy, elements, leaf_id, input_node_id, config,
                                           {static_specification_id, static_protocol},
                                           {python_specification_id, python_protocol}, {}, indexed);
    }

    error::Result<void> operator()(Elements& elements, std::string_view leaf_id, std::string_view input_node_id,
                                   const validation_config::ValidationConfig& config,
                                   std::string_view static_specification_id, std::uint32_t static_protocol,
                                   std::string_view python_specification_id, std::uint32_t python_protocol,
                                   bool write_parquet, IndexedBy indexed = {}) const
        requires(policy.arguments == ScriptRunArguments::WriteParquet)
    {
        return add_script_validation_nodes(policy, elements, leaf_id, input_node_id, config,
                                           {static_specification_id, static_protocol},
                                           {python_specification_id, python_protocol}, {.write_parquet = write_parquet},
                                           indexed);
    }

    error::Result<void> operator()(Elements& elements, std::string_view leaf_id, std::string_view input_node_id,
                                   const validation_config::ValidationConfig& config,
                                   std::string_view static_specification_id, std::uint32_t static_protocol,
                                   std::string_view python_specification_id, std::uint32_t python_protocol,
                                   bool write_parquet, bool force_spark, IndexedBy indexed = {}) const
        requires(policy.arguments == ScriptRunArguments::WriteParquetAndForceSpark)
    {
        return add_script_validation_nodes(policy, elements, leaf_id, input_node_id, config,
                                           {static_specification_id, static_protocol},
                                           {python_specification_id, python_protocol},
                                           {.write_parquet = write_parquet, .force_spark = force_spark}, indexed);
    }
};

}  // namespace vob::validation
