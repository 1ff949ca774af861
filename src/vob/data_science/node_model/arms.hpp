// Inside the node compiler: the arm of each node kind and the element shapes and checks the arms
// share. Not for use outside node_compiler*.cpp.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/node_model/node_compiler.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_science::node_model::arms {

using proto::data_room::ConfigurationElement;
using validation::Enclave;
using Proxy = std::optional<proto::compute_container::ProxyConfiguration>;

// ----- shapes ----------------------------------------------------------------------------------

// Appends `element` unless its id is reserved for a node the compilers add themselves.
error::Result<void> append(Elements& elements, ConfigurationElement element);

// Fails when `base` followed by any of `suffixes` is a reserved id (for nodes that a builder of
// another library appends under ids formed from `base`).
error::Result<void> check_ids_not_reserved(std::string_view base, std::initializer_list<std::string_view> suffixes);

ConfigurationElement leaf_element(std::string id, std::string node_name, bool is_required);

// A platform worker: `config` length-delimited, run under `enclave`.
ConfigurationElement worker_element(std::string id, std::string node_name, std::string config,
                                    std::vector<std::string> dependencies,
                                    proto::data_room::ComputeNodeOutputFormat format, Enclave enclave);

// One file served as static content.
ConfigurationElement static_element(std::string_view id, std::string_view node_name, std::string_view content,
                                    Enclave enclave);

// A container running `image` with its output under "/output"; output format Zip.
ConfigurationElement container_element(std::string id, std::string node_name,
                                       proto::compute_container::StaticImage image,
                                       std::vector<std::string> dependencies, Enclave enclave);

// ----- lookups and checks ----------------------------------------------------------------------

// The specification and its worker protocol; `missing` + id + "'" when it is not declared.
error::Result<Enclave> find_specification(const WorkerProtocols& specifications, const std::string& id,
                                          std::string_view missing = "No enclave specification found for '");

// The ids of a referenced node; "No node found for '<id>'" when there is none.
error::Result<DependencyNodeIds> resolve(const std::string& id, const NodeCompilation& compilation);

// A name used as a file name below a directory the container reads ("/input/" + path, an
// archive's member): refused when it holds a control character (a C-string reader stops at NUL:
// "..\0x" is ".." to it), when empty, absolute, or when it leaves or names the directory itself
// ("..", "." only). Refusals show a name with control characters escaped.
error::Result<void> check_relative_path(std::string_view path, std::string_view what);

// A file name that is also passed to a container's command as an argument: a relative path as
// above that does not begin with '-', so that it cannot be read as an option.
error::Result<void> check_command_argument(std::string_view path, std::string_view what);

// ----- arms ------------------------------------------------------------------------------------

error::Result<void> compile_raw_leaf(const NodeV9& node, const LeafNodeV2& leaf, const NodeCompilation& c);
error::Result<void> compile_table_leaf(const NodeV9& node, const LeafNodeV2& leaf, const TableLeafNodeV2& table,
                                       const NodeCompilation& c);
error::Result<void> compile_sql(const NodeV9& node, const SqlComputationNode& sql, const NodeCompilation& c);
error::Result<void> compile_sqlite(const NodeV9& node, const SqliteComputationNode& sqlite, const NodeCompilation& c);
error::Result<void> compile_scripting(const NodeV9& node, const ScriptingComputationNodeV9& scripting,
                                      const NodeCompilation& c, Proxy proxy);
error::Result<void> compile_synthetic_data(const NodeV9& node, const SyntheticDataComputationNode& synthetic,
                                           const NodeCompilation& c);
error::Result<void> compile_environment(const NodeV9& node, const EnvironmentComputationNode& environment,
                                        const NodeCompilation& c);
error::Result<void> compile_match(const NodeV9& node, const MatchingComputationNode& match, const NodeCompilation& c);
error::Result<void> compile_s3_sink(const NodeV9& node, const S3SinkComputationNode& sink, const NodeCompilation& c);
error::Result<void> compile_preview(const NodeV9& node, const PreviewComputationNode& preview,
                                    const NodeCompilation& c);
error::Result<void> compile_dataset_sink(const NodeV9& node, const DatasetSinkComputationNode& sink,
                                         const NodeCompilation& c);
error::Result<void> compile_import_connector(const NodeV9& node, const ImportConnectorNodeV9& import,
                                             const NodeCompilation& c);
error::Result<void> compile_export_connector(const NodeV9& node, const ExportConnectorNodeV9& export_node,
                                             const NodeCompilation& c);

}  // namespace vob::data_science::node_model::arms
