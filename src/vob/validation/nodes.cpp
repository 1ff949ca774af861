#include "vob/validation/nodes.hpp"

#include <algorithm>
#include <utility>

#include "vob/proto/messages/static_content.hpp"
#include "vob/resources/embedded.hpp"

namespace vob::validation {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;
using error::fail;
using error::Result;

namespace {

ConfigurationElement branch_node(std::string_view id, std::string_view node_name, std::string config,
                                 std::vector<std::string> dependencies, dr::ComputeNodeOutputFormat format,
                                 Enclave enclave) {
    return ConfigurationElement{
        .id = std::string(id),
        .element = dr::ComputeNode{
            .node_name = std::string(node_name),
            .node = dr::ComputeNodeBranch{
                .config = std::move(config),
                .dependencies = std::move(dependencies),
                .output_format = format,
                .protocol = dr::ComputeNodeProtocol{.version = enclave.protocol},
                .attestation_specification_id = std::string(enclave.specification_id),
            },
        },
    };
}

}  // namespace

ConfigurationElement static_content_node(std::string_view id, std::string_view node_name, std::string_view content,
                                         Enclave enclave) {
    using proto::static_content::StaticContent;
    std::string config = proto::static_content::encode_static_content_configuration(
        {.configuration = StaticContent{.content = std::string(content)}});
    return branch_node(id, node_name, std::move(config), {}, dr::ComputeNodeOutputFormat::Raw, enclave);
}

ConfigurationElement container_node(std::string_view id, std::string config, std::vector<std::string> dependencies,
                                    Enclave enclave) {
    return branch_node(id, id, std::move(config), std::move(dependencies), dr::ComputeNodeOutputFormat::Zip, enclave);
}

ConfigurationElement container_node(std::string_view id, cc::StaticImage image, std::vector<std::string> dependencies,
                                    Enclave enclave) {
    image.output_path = "/output";
    return container_node(id, cc::encode_container_worker_configuration({.configuration = std::move(image)}),
                          std::move(dependencies), enclave);
}

std::vector<std::string> mounted_nodes(const std::vector<cc::MountPoint>& mounts) {
    std::vector<std::string> nodes;
    nodes.reserve(mounts.size());
    for (const auto& mount : mounts) nodes.push_back(mount.dependency);
    return nodes;
}

bool contains_id(const Elements& elements, std::string_view id) {
    return std::ranges::any_of(elements, [&](const ConfigurationElement& element) { return element.id == id; });
}

bool same_node_on_any_enclave(const ConfigurationElement& found, const ConfigurationElement& expected) {
    const auto* node = std::get_if<dr::ComputeNode>(&found.element);
    const auto* branch = node ? std::get_if<dr::ComputeNodeBranch>(&node->node) : nullptr;
    if (!branch) return false;
    ConfigurationElement aligned = expected;
    if (auto* expected_node = std::get_if<dr::ComputeNode>(&aligned.element)) {
        if (auto* expected_branch = std::get_if<dr::ComputeNodeBranch>(&expected_node->node)) {
            expected_branch->protocol = branch->protocol;
            expected_branch->attestation_specification_id = branch->attestation_specification_id;
        }
    }
    return found == aligned;
}

std::string get_validation_report_id(std::string_view leaf_id) { return std::string(leaf_id) + "_validation_report"; }

std::string reserved_id_taken(std::string_view id) {
    return "The identifier '" + std::string(id) +
           "' is reserved for a validation node, but another node already uses it";
}

bool all_same_node(const Elements& elements, const ConfigurationElement& expected) {
    return all_genuine(elements, expected.id,
                       [&](const ConfigurationElement& found) { return same_node_on_any_enclave(found, expected); });
}

Result<void> refuse_shared_ids(std::string_view leaf_id, std::span<const std::string> own_ids,
                               std::span<const std::string_view> shared_ids) {
    for (const std::string& own : own_ids) {
        if (std::ranges::find(shared_ids, own) != shared_ids.end()) {
            return fail("The dataset '" + std::string(leaf_id) + "' cannot be validated: its validation node '" + own +
                        "' would take an identifier reserved for a node shared by the validation of all datasets");
        }
    }
    return {};
}

Result<Elements> missing_shared_scripts(const Elements& elements, std::string_view runner, Enclave static_enclave) {
    Elements missing;
    for (ConfigurationElement shared :
         {static_content_node(VALIDATION_SCRIPT_ID, runner, static_enclave),
          static_content_node(VALIDATION_CHECK_ID, resources::scripts_validation_check_validation_py, static_enclave)}) {
        if (!all_same_node(elements, shared)) return fail(reserved_id_taken(shared.id));
        if (!contains_id(elements, shared.id)) missing.push_back(std::move(shared));
    }
    return missing;
}

void append_validation_output_nodes(Elements& elements, std::string_view leaf_id, bool log_node,
                                    Enclave python_enclave) {
    const std::string validation_id = std::string(leaf_id) + "_validation";
    if (log_node) {
        elements.push_back(container_node(
            validation_id + "_log",
            cc::StaticImage{.command = {"sh", "-c", "cp /input/upstream/container.log /output/ 2> /dev/null || :"},
                            .mount_points = {{"upstream", validation_id}},
                            .enable_logs_on_error = true,
                            .enable_logs_on_success = true},
            {validation_id}, python_enclave));
    }
    elements.push_back(container_node(
        get_validation_report_id(leaf_id),
        cc::StaticImage{.command = {"cp", "/input/validation/" + std::string(VALIDATION_REPORT_FILENAME),
                                    "/output/" + std::string(VALIDATION_REPORT_FILENAME)},
                        .mount_points = {{"validation", validation_id}},
                        .enable_logs_on_error = true},
        {validation_id}, python_enclave));
    elements.push_back(container_node(
        validation_id + "_check",
        cc::StaticImage{.command = {"python", "/input/check_validation.py"},
                        .mount_points = {{"check_validation.py", std::string(VALIDATION_CHECK_ID)},
                                         {"validation", validation_id}},
                        .enable_logs_on_error = true},
        {validation_id, std::string(VALIDATION_CHECK_ID)}, python_enclave));
}

}  // namespace vob::validation
