/*
 * Builds one dataset's validation nodes for a runner-script generation and appends them to an
 * element list. The dataset's own identifiers are derived from its leaf id and checked against the
 * shared identifiers first. Then the shared runner and gate nodes are looked up through
 * ElementsUnder. The list is changed only after both checks pass, so a failure returns with
 * nothing appended. Appends follow a fixed order: the shared nodes returned as missing, the config
 * node, the container running the runner, then the output nodes.
 */
#include "vob/validation/script_validation.hpp"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/resources/resource.hpp"

namespace vob::validation {

namespace cc = proto::compute_container;
using error::Result;

Result<void> add_script_validation_nodes(const ScriptValidationPolicy& policy, Elements& elements,
                                         const ValidatedDataset& dataset) {
    // Structured bindings take members in declaration order, so reordering ValidatedDataset's
    // fields would silently reassign these names.
    const auto& [leaf_id, input_node_id, config, static_enclave, python_enclave, switches, indexed] = dataset;
    // The switches this generation has.
    const struct {
        // A dataset switch counts only when the policy names it: under v2 (None) a true
        // switches.write_parquet still yields false and dataset.csv; under v4 (WriteParquet)
        // switches.force_spark is ignored.
        bool write_parquet;
        bool force_spark;
    } options{
        .write_parquet = policy.arguments != ScriptRunArguments::None && switches.write_parquet,
        .force_spark = policy.arguments == ScriptRunArguments::WriteParquetAndForceSpark && switches.force_spark,
    };
    const std::string leaf(leaf_id);
    const std::string input(input_node_id);
    // Suffixes on the leaf id: leaf "sales" gives "sales_validation_config" and
    // "sales_validation".
    const std::string config_id = leaf + "_validation_config";
    const std::string validation_id = leaf + "_validation";
    ValidationOutputIds output_ids = validation_output_ids(leaf_id);

    // A dataset's own nodes never take the identifier of a shared node (a dataset "_" would make
    // its check "__validation_check").
    const std::string_view shared_ids[] = {VALIDATION_SCRIPT_ID, VALIDATION_CHECK_ID};
    const std::string_view own_ids[] = {config_id, validation_id, output_ids.log, output_ids.report, output_ids.check};
    // Returns the failed Result as is, before anything has been appended.
    if (auto refused = refuse_shared_ids(leaf_id, own_ids, shared_ids); !refused) return refused;

    // The runner and the gate: reused when present, otherwise added here.
    auto shared_scripts = missing_shared_scripts(ElementsUnder(elements, shared_ids, indexed),
                                                 resources::get(policy.runner_path), static_enclave);
    // The error is moved into a new unexpected because this Result carries a value while the
    // function returns Result<void>.
    if (!shared_scripts) return std::unexpected(std::move(shared_scripts.error()));

    // Everything is checked: from here on the nodes are appended.
    std::ranges::move(*shared_scripts, std::back_inserter(elements));

    elements.push_back(static_content_node(
        config_id, models::validation_config::to_runner_text(config),
        static_enclave));

    // The /input paths are the mount points declared below: the shared script, the config node and
    // the input node's output.
    std::vector<std::string> command{"python",
                                     "/input/run_validation.py",
                                     "--input",
                                     "/input/input_data",
                                     "--config",
                                     "/input/validation_config",
                                     "--bin",
                                     "/bin/validate",
                                     "--output",
                                     options.write_parquet ? "/output/dataset.parquet" : "/output/dataset.csv",
                                     "--report",
                                     "/output/" + std::string(VALIDATION_REPORT_FILENAME),
                                     "--types",
                                     "/output/types"};
    // Added after --types, so the flag is always the last argument.
    if (options.force_spark) command.emplace_back("--force-spark");
    // Depends on the input, the shared script and the config. Logs are kept on success only when
    // the policy has a log node to publish them.
    elements.push_back(container_node(validation_id,
                                      cc::StaticImage{.command = std::move(command),
                                                      .mount_points = {{"run_validation.py", std::string(VALIDATION_SCRIPT_ID)},
                                                                       {"validation_config", config_id},
                                                                       {"input_data", input}},
                                                      .enable_logs_on_error = true,
                                                      .enable_logs_on_success = policy.log_node},
                                      {input, std::string(VALIDATION_SCRIPT_ID), config_id}, python_enclave));

    // output_ids is not used after this, so it is moved in; the log node is added only when
    // policy.log_node is set.
    append_validation_output_nodes(elements, validation_id, std::move(output_ids), policy.log_node, python_enclave);
    return {};
}

}  // namespace vob::validation
