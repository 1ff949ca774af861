/*
 * Builds the static-content and container nodes of the validation builders, all through
 * worker_node, and finds shared nodes in a compile's list. ContainerShape keeps one encoded-image
 * template per thread and rewrites only its mount dependencies per call. ElementIndex chains the
 * list positions of each id so that ElementsUnder can gather the elements under a few ids, by
 * index or by one scan. missing_shared_scripts checks those elements against the embedded runner
 * and gate, and vouches results in the index so that later datasets skip the check.
 * append_validation_output_nodes then adds each dataset's log, report and check nodes.
 */
#include "vob/validation/nodes.hpp"

#include <algorithm>
#include <utility>

#include "vob/proto/messages/static_content.hpp"
#include "vob/proto/wire.hpp"
#include "vob/resources/resource.hpp"

namespace vob::validation {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;
using error::fail;
using error::Result;

// Every node builder here ends in this call. The protocol version and specification id come from
// `enclave`, and rate limiting is left unset, which the comparisons below rely on.
ConfigurationElement worker_node(std::string_view id, std::string_view node_name, std::string config,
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

// Reserving the joined size first keeps the concatenation to a single allocation.
std::string node_id(std::string_view base, std::string_view suffix) {
    std::string id;
    id.reserve(base.size() + suffix.size());
    id += base;
    id += suffix;
    return id;
}

ConfigurationElement static_content_node(std::string_view id, std::string_view node_name, std::string_view content,
                                         Enclave enclave) {
    return worker_node(id, node_name, proto::static_content::encode_static_content(content), {},
                       dr::ComputeNodeOutputFormat::Raw, enclave);
}

ConfigurationElement container_node(std::string_view id, std::string config, std::vector<std::string> dependencies,
                                    Enclave enclave) {
    // The node name is the id itself, and the output is Zip.
    return worker_node(id, id, std::move(config), std::move(dependencies), dr::ComputeNodeOutputFormat::Zip, enclave);
}

namespace {

// A container node under `id`, which it takes rather than copies, running the encoded `config`.
ConfigurationElement container_node_under(std::string id, std::string config, std::vector<std::string> dependencies,
                                          Enclave enclave) {
    // The node is built with an empty id so that `id` is copied once, into node_name, and then
    // moved into the element's id rather than copied a second time.
    ConfigurationElement element = worker_node({}, id, std::move(config), std::move(dependencies),
                                               dr::ComputeNodeOutputFormat::Zip, enclave);
    element.id = std::move(id);
    return element;
}

}  // namespace

ConfigurationElement container_node_of_mounts(std::string id, cc::StaticImage image, Enclave enclave,
                                              std::span<const std::size_t> order) {
    // The output path is set before encoding, so the encoded config always carries "/output".
    image.output_path = "/output";
    cc::ContainerWorkerConfiguration configuration{.configuration = std::move(image)};
    std::string config = cc::encode_container_worker_configuration(configuration);
    // The config is already encoded here. Moving the dependency strings out of the mount points
    // therefore leaves `config` intact; `configuration` is not used afterwards.
    auto& mounts = std::get<cc::StaticImage>(configuration.configuration).mount_points;
    std::vector<std::string> dependencies;
    dependencies.reserve(mounts.size());
    if (order.empty()) {
        for (auto& mount : mounts) dependencies.push_back(std::move(mount.dependency));
    } else {
        // Each position indexes the mount points; at() throws std::out_of_range for a position
        // past the last mount.
        for (const std::size_t position : order) dependencies.push_back(std::move(mounts.at(position).dependency));
    }
    return container_node_under(std::move(id), std::move(config), std::move(dependencies), enclave);
}

ContainerShape::ContainerShape(cc::StaticImage image) {
    image.output_path = "/output";
    configuration_.configuration = std::move(image);
}

ConfigurationElement ContainerShape::node(std::string id, std::span<const std::string_view> nodes, Enclave enclave,
                                          std::span<const std::size_t> order) {
    auto& mounts = std::get<cc::StaticImage>(configuration_.configuration).mount_points;
    // `nodes` must hold at least one entry per mount point, since nodes[i] is unchecked. Each call
    // overwrites the previous call's dependencies, which is what lets one shape serve every
    // dataset.
    for (std::size_t i = 0; i < mounts.size(); ++i) mounts[i].dependency.assign(nodes[i]);
    std::string config = cc::encode_container_worker_configuration(configuration_);
    std::vector<std::string> dependencies;
    dependencies.reserve(mounts.size());
    if (order.empty()) {
        // Only the first mounts.size() entries of `nodes` are used; any extra entries are ignored.
        for (const std::string_view node : nodes.first(mounts.size())) dependencies.emplace_back(node);
    } else {
        // Positions index `nodes`. With nodes {gate, validation} and order {1, 0}, the
        // dependencies come out as {validation, gate}.
        for (const std::size_t position : order) dependencies.emplace_back(nodes[position]);
    }
    return container_node_under(std::move(id), std::move(config), std::move(dependencies), enclave);
}

ConfigurationElement container_node(std::string_view id, cc::StaticImage image, std::vector<std::string> dependencies,
                                    Enclave enclave) {
    image.output_path = "/output";
    return container_node_under(std::string(id),
                                cc::encode_container_worker_configuration({.configuration = std::move(image)}),
                                std::move(dependencies), enclave);
}

std::vector<std::string> mounted_nodes(const std::vector<cc::MountPoint>& mounts) {
    std::vector<std::string> nodes;
    nodes.reserve(mounts.size());
    for (const auto& mount : mounts) nodes.push_back(mount.dependency);
    return nodes;
}

std::size_t ElementIndex::slot_of(const Elements& elements, std::string_view id, std::size_t hash) const {
    // Every entry the probe compares counts toward probed_. A match needs both the stored hash and
    // the id of the entry's first element to equal the sought ones.
    return slots_.probe(hash, [&](std::size_t entry) {
        ++probed_;
        return ids_[entry].hash == hash && elements[ids_[entry].first].id == id;
    });
}

void ElementIndex::refresh(const Elements& elements) {
    // A list shorter than the one last indexed cannot be the same list grown. The index is dropped
    // entirely, vouches included, because their positions may now name other elements.
    if (elements.size() < next_.size()) {
        slots_.clear();
        ids_.clear();
        next_.clear();
        vouched_.clear();
    }
    // next_ holds one entry per indexed position, so its size is where indexing resumes.
    for (std::size_t position = next_.size(); position < elements.size(); ++position) {
        // 0 means no later element under this id yet.
        next_.push_back(0);
        const std::string_view id = elements[position].id;
        const std::size_t hash = base::text_hash(id);
        // Room for one more id is made before the probe, so the slot it returns is the one place()
        // then fills.
        slots_.reserve(ids_.size() + 1, ids_.size(), [&](std::size_t entry) { return ids_[entry].hash; });
        const std::size_t slot = slot_of(elements, id, hash);
        // The id has been seen before, so the position joins the end of its chain. With the id at
        // positions 2 and 5, next_[2] becomes 5 and last becomes 5.
        if (slots_.holds(slot)) {
            Id& under = ids_[slots_.entry(slot)];
            next_[under.last] = position;
            under.last = position;
        } else {
            // This is a new id, so its chain starts and ends at this position.
            slots_.place(slot, ids_.size());
            ids_.push_back({hash, position, position});
        }
    }
}

void ElementIndex::positions_of(const Elements& elements, std::string_view id, std::vector<std::size_t>& positions) const {
    if (slots_.empty()) return;
    const std::size_t slot = slot_of(elements, id, base::text_hash(id));
    if (!slots_.holds(slot)) return;
    // A later position is never 0, which ends the chain.
    for (std::size_t position = ids_[slots_.entry(slot)].first;; position = next_[position]) {
        positions.push_back(position);
        if (next_[position] == 0) break;
    }
}

bool ElementIndex::vouched(std::size_t position, const void* check) const {
    // This is a linear search over every (position, check) pair recorded; both members must match.
    return std::ranges::find(vouched_, std::pair{position, check}) != vouched_.end();
}

void ElementIndex::vouch(std::size_t position, const void* check) { vouched_.emplace_back(position, check); }

ElementsUnder::ElementsUnder(const Elements& elements, std::span<const std::string_view> ids, IndexedBy indexed)
    : index_(indexed.index) {
    // Without an index, one scan over the whole list keeps each matching element once, in list
    // order.
    if (!indexed.index) {
        for (std::size_t position = 0; position < elements.size(); ++position) {
            const ConfigurationElement& element = elements[position];
            if (std::ranges::find(ids, element.id) != ids.end()) found_.push_back({element.id, &element, position});
        }
        return;
    }
    // The index is refreshed first so that elements appended since the last builder ran are found.
    indexed.index->refresh(elements);
    std::vector<std::size_t> positions;
    for (const std::string_view id : ids) indexed.index->positions_of(elements, id, positions);
    // In list order, each element once (an id may be asked for twice).
    std::ranges::sort(positions);
    // Asking for {a, b, a} collects a's positions twice; sorting and then unique() leave each
    // position once, in list order.
    const auto repeated = std::ranges::unique(positions);
    positions.erase(repeated.begin(), repeated.end());
    found_.reserve(positions.size());
    for (const std::size_t position : positions) found_.push_back({elements[position].id, &elements[position], position});
}

bool ElementsUnder::contains(std::string_view id) const {
    // This is a linear scan of the few gathered elements, and it matches only ids given at
    // construction.
    return std::ranges::any_of(found_, [&](const Found& found) { return found.id == id; });
}

bool same_node_on_any_enclave(const ConfigurationElement& found, const ConfigurationElement& expected) {
    const auto* node = proto::get_if<dr::ComputeNode>(&found.element);
    const auto* branch = node ? proto::get_if<dr::ComputeNodeBranch>(&node->node) : nullptr;
    // A found element that is not a worker branch never matches.
    if (!branch) return false;
    const auto* expected_node = proto::get_if<dr::ComputeNode>(&expected.element);
    const auto* expected_branch = expected_node ? proto::get_if<dr::ComputeNodeBranch>(&expected_node->node) : nullptr;
    // When the expected element is not a branch, nothing is set aside and the whole elements are
    // compared.
    if (!expected_branch) return found == expected;
    // Every member but the enclave specification and protocol the node runs under.
    return found.id == expected.id && node->node_name == expected_node->node_name &&
           node->rate_limiting == expected_node->rate_limiting && branch->config == expected_branch->config &&
           branch->dependencies == expected_branch->dependencies &&
           branch->output_format == expected_branch->output_format;
}

namespace {

// Whether `config` is encode_static_content(content), compared in place: the builders look for
// their shared files once per dataset, and encoding each file again would copy it every time.
// A non-empty file is laid out as
//   varint(size of the rest) 0x12 varint(size of the rest) 0x0a varint(file size) file
// (the configuration's static_content member holding the file as its content member); an empty
// one, which that layout may not cover, is encoded to compare.
bool is_static_content_config(std::string_view config, std::string_view content) {
    // An empty file is compared against its real encoding instead of the hand-built head.
    if (content.empty()) return config == proto::static_content::encode_static_content(content);
    const std::uint64_t file = content.size();
    // For a 5-byte file: varint_size(5) is 1, so inner = 1 + 1 + 5 = 7 and outer = 1 + 1 + 7 = 9,
    // giving a 5-byte head followed by the file.
    const std::uint64_t inner = 1 + proto::varint_size(file) + file;
    const std::uint64_t outer = 1 + proto::varint_size(inner) + inner;
    // The buffer fits three varints of at most 10 bytes each plus the two single tag bytes.
    char head[3 * 10 + 2];
    char* at = proto::write_varint(head, outer);
    *at++ = 0x12;
    at = proto::write_varint(at, inner);
    *at++ = 0x0a;
    at = proto::write_varint(at, file);
    const std::string_view expected_head(head, static_cast<std::size_t>(at - head));
    // The size check comes first, so an element of the wrong length is rejected before any content
    // is compared.
    return config.size() == expected_head.size() + content.size() && config.starts_with(expected_head) &&
           config.substr(expected_head.size()) == content;
}

}  // namespace

bool same_static_content_on_any_enclave(const ConfigurationElement& found, std::string_view id,
                                        std::string_view content) {
    const auto* node = proto::get_if<dr::ComputeNode>(&found.element);
    const auto* branch = node ? proto::get_if<dr::ComputeNodeBranch>(&node->node) : nullptr;
    // The element must be a worker branch whose id and node name are both `id`, with no rate
    // limiting, no dependencies, Raw output and exactly that served file.
    return branch && found.id == id && node->node_name == id && !node->rate_limiting && branch->dependencies.empty() &&
           branch->output_format == dr::ComputeNodeOutputFormat::Raw && is_static_content_config(branch->config, content);
}

std::string get_validation_report_id(std::string_view leaf_id) { return node_id(leaf_id, "_validation_report"); }

ValidationOutputIds validation_output_ids(std::string_view leaf_id) {
    return {.log = node_id(leaf_id, "_validation_log"),
            .report = get_validation_report_id(leaf_id),
            .check = node_id(leaf_id, "_validation_check")};
}

std::string reserved_id_taken(std::string_view id) {
    return "The identifier '" + std::string(id) +
           "' is reserved for a validation node, but another node already uses it";
}

Result<void> refuse_shared_ids(std::string_view leaf_id, std::span<const std::string_view> own_ids,
                               std::span<const std::string_view> shared_ids) {
    // The first own id found among the shared ids fails the call; empty `own_ids` always succeeds.
    for (const std::string_view own : own_ids) {
        if (std::ranges::find(shared_ids, own) != shared_ids.end()) {
            return fail("The dataset '" + std::string(leaf_id) + "' cannot be validated: its validation node '" +
                        std::string(own) +
                        "' would take an identifier reserved for a node shared by the validation of all datasets");
        }
    }
    return {};
}

Result<Elements> missing_shared_scripts(const ElementsUnder& found, std::string_view runner, Enclave static_enclave) {
    Elements missing;
    // Looked up once: the embedded files do not change while the library is loaded.
    static const std::string_view gate = resources::get("scripts/validation/check_validation.py");
    // The runner is handled before the gate, so missing nodes are appended in that order.
    for (const auto& [id, content] : {std::pair{VALIDATION_SCRIPT_ID, runner}, std::pair{VALIDATION_CHECK_ID, gate}}) {
        if (!found.contains(id)) {
            missing.push_back(static_content_node(id, content, static_enclave));
        } else if (!found.all_genuine(id, content.data(), [&](const ConfigurationElement& element) {
                       return same_static_content_on_any_enclave(element, id, content);
                   })) {
            // Any element under the id that fails the check refuses the whole call, and nothing is
            // returned to append.
            return fail(reserved_id_taken(id));
        }
    }
    return missing;
}

void append_validation_output_nodes(Elements& elements, std::string_view validation_id, ValidationOutputIds ids,
                                    bool log_node, Enclave python_enclave) {
    // This one-element span is the mounted node of both the log and report shapes, each of which
    // has a single mount.
    const std::string_view validation[] = {validation_id};
    if (log_node) {
        // The shape is thread_local because node() writes into its image; each thread keeps its
        // own. The command discards cp's errors and ends with ":", so the node succeeds even when
        // there is no log.
        thread_local ContainerShape log{
            cc::StaticImage{.command = {"sh", "-c", "cp /input/upstream/container.log /output/ 2> /dev/null || :"},
                            .mount_points = {{"upstream", {}}},
                            .enable_logs_on_error = true,
                            .enable_logs_on_success = true}};
        elements.push_back(log.node(std::move(ids.log), validation, python_enclave));
    }
    // The report command hard-codes the file name, so this assertion ties it to the constant.
    static_assert(VALIDATION_REPORT_FILENAME == "validation-report.json");
    thread_local ContainerShape report{
        cc::StaticImage{.command = {"cp", "/input/validation/validation-report.json", "/output/validation-report.json"},
                        .mount_points = {{"validation", {}}},
                        .enable_logs_on_error = true}};
    elements.push_back(report.node(std::move(ids.report), validation, python_enclave));
    // Depends on the dataset's validation first, then on the gate.
    thread_local ContainerShape check{cc::StaticImage{.command = {"python", "/input/check_validation.py"},
                                                      .mount_points = {{"check_validation.py", {}}, {"validation", {}}},
                                                      .enable_logs_on_error = true}};
    const std::string_view gate_and_validation[] = {VALIDATION_CHECK_ID, validation_id};
    // The mounts are {check_validation.py, validation}, matching gate_and_validation, and
    // positions {1, 0} reorder only the dependencies.
    static constexpr std::size_t validation_then_gate[] = {1, 0};
    elements.push_back(
        check.node(std::move(ids.check), gate_and_validation, python_enclave, validation_then_gate));
}

}  // namespace vob::validation
