// The node compiler of the version 9 node model: one NodeV9 into the configuration elements
// that make it up inside the enclaves, appended to the element list of a room or commit.
//
//   raw leaf       {id}                                 leaf
//   table leaf     {id}_leaf, then the validation pipeline of the policy's generation
//   sql            {id}                                 SQL worker
//   sqlite         {id}_configuration, {id}_container
//   scripting      {id}_script_<n>..., {id}_main_script[, {id}_main_script_wrapped], {id}_container
//   syntheticData  {id}_configuration, {id}_container
//   match          {id}_matching_config, {id}_script, {id}_match_node, {id}_match_filter_script,
//                  {id}_match_filter_node
//   environment    the five nodes of the Python environment {id} (python_env.hpp)
//   s3Sink, preview, datasetSink, importConnector, exportConnector: {id}, one platform worker
//   post           refused
//
// Every data-science version compiles its nodes with this compiler (versions 4 to 8 after their
// nodes are converted to NodeV9); what differs between them is data, held by a NodeCompilerPolicy
// (each version's row is in its vN/version.hpp): the validation generation of table leaves,
// whether a table may ask to drop invalid rows, whether a table's static-content specification is
// looked up, how dataset sinks name a single selected file, how Snowflake imports are compiled (or
// refused) and reached, and how export connectors and data owners' validation permissions are
// built. A caller that runs a scripting node behind the enclave's proxy passes the proxy
// configuration with the node.
//
// Element ids formed from a user's node id are refused when they would take the id of a node the
// compilers add themselves (reserved_node_ids.hpp). File names taken from the room (additional
// scripts, the names under which inputs are mounted, files selected from archives) must be
// relative paths that stay inside their directory, and bucket and region texts that become part
// of an endpoint address (of an export, or of the worker an import runs) may only hold host-name
// characters. Names that become paths may not hold control characters, and those that the SQLite
// worker is given as arguments may not begin with '-'.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/shared/permissions.hpp"
#include "vob/data_science/node_model/dependencies.hpp"
#include "vob/data_science/node_model/nodes.hpp"
#include "vob/models/validation_config.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/validation/nodes.hpp"
#include "vob/validation/package_validation.hpp"

namespace vob::data_science::node_model {

using Elements = std::vector<proto::data_room::ConfigurationElement>;
using shared::WorkerProtocols;

// What the validation step of a table leaf X is given.
struct TableValidation {
    std::string_view leaf_id;    // X, the prefix of the pipeline's node ids
    std::string_view upload_id;  // "X_leaf", the node the dataset is uploaded to
    const models::validation_config::ValidationConfig& config;
    validation::Enclave driver;  // the static-content specification, with the Python protocol
    validation::Enclave python;
    bool force_spark = false;
    bool drop_invalid_rows = false;
    validation::IndexedBy indexed{};  // the index of the list the nodes go to, if any
};

using ValidationBuilder = error::Result<void> (*)(Elements& elements, const TableValidation& table);

struct NodeCompilation;

// Compiles a Snowflake import node whose credentials node is reached through `credentials_id`.
using SnowflakeImportCompiler = error::Result<void> (*)(const NodeV9& node, const ImportConnectorNodeV9& import,
                                                        const SnowflakeConfig& snowflake,
                                                        const std::string& credentials_id,
                                                        const NodeCompilation& compilation);

// How export connectors of a version reach their nodes.
struct ExportRule {
    // The enclave specification is looked up before the exported node (so a missing
    // specification is reported first), not after it.
    bool specification_before_exported_node = false;
    // An AWS export of the whole output (raw or every zip file) lists the exported node's ids a
    // second time.
    bool aws_whole_output_lists_node_twice = true;
};

struct NodeCompilerPolicy {
    ValidationBuilder validate_table = nullptr;
    // Table leaves also look up their static-content specification ("No driver enclave
    // specification found for '<id>'", after the Python one) and give the pipeline's static nodes
    // its worker protocol; otherwise it is passed on unchecked with the Python protocol.
    bool look_up_driver_specification = false;
    // When not empty, a table leaf asking to drop invalid rows is refused with this text.
    std::string_view drop_invalid_rows_refusal;
    DependencyRule dependencies;
    SinkInputRule dataset_sink;
    // Null: Snowflake imports are refused with `snowflake_import_refusal`.
    SnowflakeImportCompiler compile_snowflake_import = nullptr;
    std::string_view snowflake_import_refusal;
    ExportRule exports{};
    // Data owners' permissions on their tables' validation check and report nodes follow the
    // permissions of all the participant's roles instead of the data-owner role itself.
    bool validation_report_permissions_last = false;
};

// Table leaves validated by generation 6 (CSV output).
error::Result<void> validate_with_generation_6(Elements& elements, const TableValidation& table);

// Table leaves validated by the package-based validation generation `build` (reading the leaf's
// upload node), without parquet output, dropping invalid rows when the leaf asks.
template <const validation::PackageValidationBuilder& build>
error::Result<void> validate_with_package(Elements& elements, const TableValidation& table) {
    return build(elements, {.leaf_id = table.leaf_id, .input_node_id = table.upload_id, .config = table.config,
                            .static_enclave = table.driver, .python_enclave = table.python,
                            .switches = {.force_spark = table.force_spark, .drop_invalid_rows = table.drop_invalid_rows},
                            .indexed = table.indexed});
}

// Everything one room or commit compile shares between its node compiles.
struct NodeCompilation {
    const NodeCompilerPolicy& policy;
    Elements& elements;                      // appended to
    const WorkerProtocols& specifications;   // enclave specification id -> worker protocol
    const NodeMap& nodes;                    // every node the node may refer to, itself included
    bool force_spark_validation = false;     // the room's enableForceSparkValidation; commits: false
    // The ids of `elements`, kept as it grows: table validations look their shared nodes up here
    // instead of reading the whole list for each table.
    mutable validation::ElementIndex element_index{};
};

// Appends the elements of `node`. On failure the list may hold some of the node's elements; the
// caller discards the whole list.
error::Result<void> add_node_configuration_elements(
    const NodeV9& node, const NodeCompilation& compilation,
    std::optional<proto::compute_container::ProxyConfiguration> proxy_configuration = std::nullopt);

// The matching script's settings as compact JSON (writing cannot fail).
std::string encode_matching_compute_node_config(const shared::MatchingComputeNodeConfig& config);

}  // namespace vob::data_science::node_model
