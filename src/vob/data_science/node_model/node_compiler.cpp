/*
 * Turns one node of the version 9 model into data room configuration elements, appended to the
 * compilation's element list. add_node_configuration_elements dispatches on the node kind to an
 * arm in the arms namespace. The arms build leaf, worker, static-content and container elements
 * through shared helpers. Every element goes through append, which refuses reserved ids. A table
 * leaf adds an upload leaf and then hands its validation pipeline to the policy's validate_table,
 * for example validate_with_generation_6. The path checks vet user text before it becomes a file
 * name or a command-line argument.
 */
#include "vob/data_science/node_model/node_compiler.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "vob/data_science/node_model/arms.hpp"
#include "vob/data_science/shared/reserved_node_ids.hpp"
#include "vob/data_science/shared/steps.hpp"
#include "vob/json/error.hpp"
#include "vob/validation/generations.hpp"

namespace vob::data_science::node_model {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;

namespace arms {

error::Result<void> append(Elements& elements, ConfigurationElement element) {
    // A reserved id is refused before anything is pushed, so a failed append leaves the list
    // unchanged.
    if (auto allowed = shared::check_node_id_not_reserved(element.id); !allowed) return allowed;
    elements.push_back(std::move(element));
    return {};
}

// Checks each id of the form base+suffix and stops at the first reserved one.
error::Result<void> check_ids_not_reserved(std::string_view base, std::initializer_list<std::string_view> suffixes) {
    for (const auto suffix : suffixes) {
        if (auto allowed = shared::check_node_id_not_reserved(base, suffix); !allowed) return allowed;
    }
    return {};
}

ConfigurationElement leaf_element(std::string id, std::string node_name, bool is_required) {
    return {std::move(id), dr::ComputeNode{.node_name = std::move(node_name),
                                           .node = dr::ComputeNodeLeaf{.is_required = is_required}}};
}

ConfigurationElement worker_element(std::string id, std::string node_name, std::string config,
                                    std::vector<std::string> dependencies, dr::ComputeNodeOutputFormat format,
                                    Enclave enclave) {
    // Built with empty names, which then take the ones given: moved in rather than copied.
    ConfigurationElement element =
        validation::worker_node({}, {}, std::move(config), std::move(dependencies), format, enclave);
    element.id = std::move(id);
    proto::get_if<dr::ComputeNode>(&element.element)->node_name = std::move(node_name);
    return element;
}

ConfigurationElement static_element(std::string_view id, std::string_view node_name, std::string_view content,
                                    Enclave enclave) {
    // The textual node is built by validation::static_content_node; this arm only forwards the
    // enclave.
    return validation::static_content_node(id, node_name, content, enclave);
}

ConfigurationElement container_element(std::string id, std::string node_name, cc::StaticImage image,
                                       std::vector<std::string> dependencies, Enclave enclave) {
    // Any output path on the given image is overwritten: container workers always write to
    // "/output", and their output format is Zip.
    image.output_path = "/output";
    return worker_element(std::move(id), std::move(node_name),
                          cc::encode_container_worker_configuration({.configuration = std::move(image)}),
                          std::move(dependencies), dr::ComputeNodeOutputFormat::Zip, enclave);
}

error::Result<Enclave> find_specification(const WorkerProtocols& specifications, const std::string& id,
                                          std::string_view missing) {
    const auto found = specifications.find(id);
    // `missing` ends with an opening quote, so for id "py" the message reads "No python enclave
    // specification found for 'py'".
    if (found == specifications.end()) return error::fail(std::string(missing) + id + "'");
    return Enclave{found->first, found->second};
}

error::Result<DependencyNodeIds> resolve(const std::string& id, const NodeCompilation& compilation) {
    // The compilation policy's dependency rule decides, for example, whether a Snowflake import is
    // read from its container.
    auto ids = get_enclave_dependency_node_ids(id, compilation.nodes, compilation.policy.dependencies);
    if (!ids) return error::fail(no_node_found(id));
    return std::move(*ids);
}

namespace {

// C0 controls (NUL included), DEL, and the C1 controls U+0080..U+009F in their UTF-8 form.
bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) return true;
        // A 0xC2 byte in the last position has no following byte and is not flagged.
        if (byte == 0xc2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) return true;
        }
    }
    return false;
}

}  // namespace

error::Result<void> check_relative_path(std::string_view path, std::string_view what) {
    // Checked first, so that the texts below never show a control character unescaped.
    if (has_control_character(path)) {
        // debug_quoted shows the path with its control characters escaped.
        return error::fail(std::string(what) + " " + json::debug_quoted(path) +
                           " cannot be used as a file name: it must not contain control characters");
    }
    bool names_a_file = false;
    // An empty path or an absolute path is refused without splitting.
    bool escapes = path.empty() || path.front() == '/';
    std::size_t start = 0;
    // Splits on '/'. The condition start <= size also visits the empty part after a trailing
    // slash; the loop ends once start passes the end. "a/../b" escapes; "./." names no file;
    // "a//b" and "a/" pass.
    while (!escapes && start <= path.size()) {
        // When no '/' is left, find returns npos and the part runs to the end of the path.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") escapes = true;
        if (!part.empty() && part != ".") names_a_file = true;
        start = end + 1;
    }
    if (escapes || !names_a_file) {
        return error::fail(std::string(what) + " '" + std::string(path) +
                           "' cannot be used as a file name: it must be a relative path inside its directory");
    }
    return {};
}

error::Result<void> check_command_argument(std::string_view path, std::string_view what) {
    if (auto relative = check_relative_path(path, what); !relative) return relative;
    // front() is safe here because check_relative_path has already refused an empty path.
    if (path.front() == '-') {
        return error::fail(std::string(what) + " '" + std::string(path) +
                           "' cannot be used as a command-line argument: it must not begin with '-'");
    }
    return {};
}

error::Result<void> compile_raw_leaf(const NodeV9& node, const LeafNodeV2& leaf, const NodeCompilation& c) {
    // A raw leaf is a single leaf element under the node's own id.
    return append(c.elements, leaf_element(node.id, node.name, leaf.is_required));
}

error::Result<void> compile_table_leaf(const NodeV9& node, const LeafNodeV2& leaf, const TableLeafNodeV2& table,
                                       const NodeCompilation& c) {
    const auto& validation_node = table.validation_node;
    // An unset drop_invalid_rows counts as false. The policy refuses it only when the refusal text
    // is non-empty.
    const bool drop_invalid_rows = validation_node.drop_invalid_rows.value_or(false);
    if (drop_invalid_rows && !c.policy.drop_invalid_rows_refusal.empty()) {
        return error::fail(std::string(c.policy.drop_invalid_rows_refusal));
    }
    // The ids the validation pipeline will create are checked before any element of this leaf is
    // appended.
    if (auto allowed = check_ids_not_reserved(node.id, {"_validation", "_validation_config", "_validation_log",
                                                        "_validation_report", "_validation_check", "_validation_args"});
        !allowed) {
        return allowed;
    }
    // The upload leaf is "<id>_leaf", the id get_enclave_leaf_node_id reports. The node's own id
    // is left to the validation pipeline, which is reached as "<id>_validation".
    const std::string upload_id = node.id + "_leaf";
    if (auto appended = append(c.elements, leaf_element(upload_id, node.name + "_leaf", leaf.is_required)); !appended) {
        return appended;
    }
    auto python = find_specification(c.specifications, validation_node.python_specification_id,
                                     "No python enclave specification found for '");
    // Once the upload leaf has been appended, a missing Python specification fails the compile
    // with that element already in the list.
    if (!python) return std::unexpected(python.error());
    const models::validation_config::ValidationConfig config = models::validation_config::v0::ValidationConfigV0{
        .columns = shared::collect_column_validations(table.columns),
        .table = validation_node.validation,
    };
    // Unless the policy looks the static-content specification up, both sides of the pipeline
    // carry the Python specification's worker protocol.
    Enclave driver{validation_node.static_content_specification_id, python->protocol};
    // With lookup on, an unknown static-content specification fails the compile instead of
    // borrowing the Python protocol.
    if (c.policy.look_up_driver_specification) {
        auto found = find_specification(c.specifications, validation_node.static_content_specification_id,
                                        "No driver enclave specification found for '");
        if (!found) return std::unexpected(found.error());
        driver = *found;
    }
    // The policy's validate_table chooses the generation of the validation pipeline. It receives
    // the element index so it can check what already exists under the shared ids.
    return c.policy.validate_table(c.elements, TableValidation{
                                                   .leaf_id = node.id,
                                                   .upload_id = upload_id,
                                                   .config = config,
                                                   .driver = driver,
                                                   .python = *python,
                                                   .force_spark = c.force_spark_validation,
                                                   .drop_invalid_rows = drop_invalid_rows,
                                                   .indexed = {&c.element_index},
                                               });
}

error::Result<void> compile_preview(const NodeV9& node, const PreviewComputationNode& preview,
                                    const NodeCompilation& c) {
    // A preview reads only the main id of its dependency; any extra ids are not listed.
    auto ids = resolve(preview.dependency, c);
    if (!ids) return std::unexpected(ids.error());
    return append(c.elements, {node.id, dr::ComputeNode{.node_name = node.name,
                                                        .node = dr::ComputeNodeAirlock{
                                                            .quota_bytes = preview.quota_bytes,
                                                            .airlocked_dependency = std::move(ids->main_id),
                                                        }}});
}

}  // namespace arms

// Maps a TableValidation onto the generation 6 builder: the upload leaf is the pipeline's input,
// and the driver serves as the static enclave.
error::Result<void> validate_with_generation_6(Elements& elements, const TableValidation& table) {
    return validation::add_nodes_v6(elements, {.leaf_id = table.leaf_id, .input_node_id = table.upload_id,
                                               .config = table.config, .static_enclave = table.driver,
                                               .python_enclave = table.python,
                                               .switches = {.force_spark = table.force_spark},
                                               .indexed = table.indexed});
}

error::Result<void> add_node_configuration_elements(const NodeV9& node, const NodeCompilation& compilation,
                                                    std::optional<cc::ProxyConfiguration> proxy_configuration) {
    // Leaves are handled before the visit, with table leaves distinguished from raw ones.
    if (const auto* leaf = std::get_if<LeafNodeV2>(&node.kind)) {
        if (const auto* table = std::get_if<TableLeafNodeV2>(&leaf->kind)) {
            return arms::compile_table_leaf(node, *leaf, *table, compilation);
        }
        return arms::compile_raw_leaf(node, *leaf, compilation);
    }
    const auto& kind = std::get<ComputationNodeV9>(node.kind).kind;
    return std::visit(
        [&]<class K>(const K& computation) -> error::Result<void> {
            if constexpr (std::is_same_v<K, SqlComputationNode>) {
                return arms::compile_sql(node, computation, compilation);
            } else if constexpr (std::is_same_v<K, SqliteComputationNode>) {
                return arms::compile_sqlite(node, computation, compilation);
            } else if constexpr (std::is_same_v<K, ScriptingComputationNodeV9>) {
                // Only scripting nodes receive the proxy configuration, which is moved into the
                // call.
                return arms::compile_scripting(node, computation, compilation, std::move(proxy_configuration));
            } else if constexpr (std::is_same_v<K, SyntheticDataComputationNode>) {
                return arms::compile_synthetic_data(node, computation, compilation);
            } else if constexpr (std::is_same_v<K, S3SinkComputationNode>) {
                return arms::compile_s3_sink(node, computation, compilation);
            } else if constexpr (std::is_same_v<K, MatchingComputationNode>) {
                return arms::compile_match(node, computation, compilation);
            } else if constexpr (std::is_same_v<K, PostComputationNode>) {
                // Post computation nodes still parse but are refused at compile time.
                return error::fail("Post computation nodes no longer supported");
            } else if constexpr (std::is_same_v<K, PreviewComputationNode>) {
                return arms::compile_preview(node, computation, compilation);
            } else if constexpr (std::is_same_v<K, ImportConnectorNodeV9>) {
                return arms::compile_import_connector(node, computation, compilation);
            } else if constexpr (std::is_same_v<K, ExportConnectorNodeV9>) {
                return arms::compile_export_connector(node, computation, compilation);
            } else if constexpr (std::is_same_v<K, DatasetSinkComputationNode>) {
                return arms::compile_dataset_sink(node, computation, compilation);
            } else {
                // Every other alternative must be an environment node, so a new kind added to the
                // variant without its own branch fails to compile.
                static_assert(std::is_same_v<K, EnvironmentComputationNode>);
                return arms::compile_environment(node, computation, compilation);
            }
        },
        kind);
}

}  // namespace vob::data_science::node_model
