// The two node shapes that the validation and Python environment builders append to a
// compiler's list of configuration elements, and the lookups those builders make in that list.
//
//   static-content node: serves one file; no dependencies, output Raw, run under the
//                        static-content enclave specification.
//   container node:      runs a command in the Python image with the outputs of its
//                        dependencies mounted under /input; output Zip (the files left in
//                        /output), run under the Python enclave specification.
//
// Both are a ConfigurationElement holding a ComputeNode branch without rate limiting.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/base/hash_slots.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::validation {

using proto::data_room::ConfigurationElement;
using Elements = std::vector<ConfigurationElement>;

// An enclave specification as a node refers to it: its identifier and worker protocol.
struct Enclave {
    std::string_view specification_id;
    std::uint32_t protocol = 0;
};

// `base` followed by `suffix` ("X" and "_validation" make "X_validation"), in one allocation.
std::string node_id(std::string_view base, std::string_view suffix);

// A worker node named `node_name`: `config` for the worker of `enclave`, reading the outputs of
// `dependencies` and giving its output in `format`. Static-content and container nodes are
// worker nodes, and so is every platform worker a compiler adds.
ConfigurationElement worker_node(std::string_view id, std::string_view node_name, std::string config,
                                 std::vector<std::string> dependencies,
                                 proto::data_room::ComputeNodeOutputFormat format, Enclave enclave);

// A static-content node named `node_name` (usually the id itself) serving `content`.
ConfigurationElement static_content_node(std::string_view id, std::string_view node_name, std::string_view content,
                                         Enclave enclave);
inline ConfigurationElement static_content_node(std::string_view id, std::string_view content, Enclave enclave) {
    return static_content_node(id, id, content, enclave);
}

// A container node named after its id; `config` is a length-delimited
// ContainerWorkerConfiguration.
ConfigurationElement container_node(std::string_view id, std::string config, std::vector<std::string> dependencies,
                                    Enclave enclave);

// A container node running `image` (its output path is set to "/output").
ConfigurationElement container_node(std::string_view id, proto::compute_container::StaticImage image,
                                    std::vector<std::string> dependencies, Enclave enclave);

// A container node named after `id`, which it takes rather than copies, running `image`: its
// output path is set to "/output" and its dependencies are the nodes behind its mount points
// (taken from the image once it is encoded, not copied), in mount order or, when `order` is given,
// in that order of mount positions (each position once).
ConfigurationElement container_node_of_mounts(std::string id, proto::compute_container::StaticImage image,
                                              Enclave enclave, std::span<const std::size_t> order = {});

// The image that every container node of one shape runs, apart from the nodes behind its mount
// points: its command, mount paths and settings are made once, and a node sets only the mounted
// nodes before the image is encoded. A shape is kept per thread (node() writes into its image);
// node(id, nodes, ...) is container_node_of_mounts(id, the image with `nodes` mounted in mount
// order, ...).
class ContainerShape {
public:
    explicit ContainerShape(proto::compute_container::StaticImage image);

    // A container node named after `id`, which it takes, with `nodes` (one per mount point, in
    // mount order) behind the mount points; its dependencies are those nodes in mount order or,
    // when `order` is given, in that order of mount positions.
    ConfigurationElement node(std::string id, std::span<const std::string_view> nodes, Enclave enclave,
                              std::span<const std::size_t> order = {});

private:
    proto::compute_container::ContainerWorkerConfiguration configuration_;
};

// The dependencies of a container: the node behind every mount point, in mount order.
std::vector<std::string> mounted_nodes(const std::vector<proto::compute_container::MountPoint>& mounts);

// Whether `found` is `expected` apart from the enclave specification and protocol it runs
// under (nodes shared by several datasets take those of the dataset that added them).
bool same_node_on_any_enclave(const ConfigurationElement& found, const ConfigurationElement& expected);

// Whether `found` is static_content_node(id, content, ...) apart from its enclave.
bool same_static_content_on_any_enclave(const ConfigurationElement& found, std::string_view id,
                                        std::string_view content);

// The positions of a list's elements by id, for a list that elements are only ever appended to
// (the list of one compile). Each refresh indexes the elements appended since the last one, so
// that over a compile every element is indexed once and a lookup costs the same however long
// the list has grown. A list may hold many elements under one id (a table leaf listed again adds
// its dataset's nodes again): the table holds each id once, with its positions chained in list
// order, so that neither indexing nor a lookup walks past the elements under one id.
class ElementIndex {
public:
    // Brings the index up to date with `elements`, the list it is kept for (a shorter list than
    // at the last refresh is indexed afresh).
    void refresh(const Elements& elements);

    // Appends to `positions` the position of every element of `elements` (as of the last refresh)
    // whose id is `id`, in list order.
    void positions_of(const Elements& elements, std::string_view id, std::vector<std::size_t>& positions) const;

    // The ids the probes of refresh and positions_of have passed or stopped at since the index
    // was made: what indexing and looking up have cost.
    std::size_t probed() const { return probed_; }

    // Whether the element at `position` has passed the check that `check` stands for (see
    // ElementsUnder::all_genuine), and the record that it has.
    bool vouched(std::size_t position, const void* check) const;
    void vouch(std::size_t position, const void* check);

private:
    struct Id {
        std::size_t hash = 0;
        std::size_t first = 0;  // the positions of the elements under the id, chained through next_
        std::size_t last = 0;
    };
    // The entry of `id` (of hash `hash`) in ids_, or the empty slot where it goes.
    std::size_t slot_of(const Elements& elements, std::string_view id, std::size_t hash) const;

    base::HashSlots slots_;            // over ids_
    std::vector<Id> ids_;              // each id indexed once, in the order first met
    std::vector<std::size_t> next_;    // for each position indexed, the next under its id (0: none)
    mutable std::size_t probed_ = 0;
    std::vector<std::pair<std::size_t, const void*>> vouched_;  // (position, check) passed
};

// The index a builder looks shared nodes up in: none (the builder reads the whole list) or the
// caller's index of the list, kept for that list alone.
struct IndexedBy {
    ElementIndex* index = nullptr;
};

// The elements of a list under a few identifiers (those of the shared nodes a builder looks
// for), gathered in one pass over the list or from the list's index. Only those identifiers may
// be asked about, and only while the list is unchanged.
class ElementsUnder {
public:
    ElementsUnder(const Elements& elements, std::span<const std::string_view> ids, IndexedBy indexed = {});

    // Whether an element has exactly this id.
    bool contains(std::string_view id) const;

    // Every element under `id` passes `genuine`, the check that `check` stands for (an address
    // naming that check alone: the expected node, or the embedded file a node must serve, for as
    // long as the list's index is kept); true as well when there is none. With an index, an
    // element that has passed the check is not checked again: the builders check the shared nodes
    // for every dataset, and the elements of a list never change once appended.
    template <class Genuine>
    bool all_genuine(std::string_view id, const void* check, Genuine genuine) const {
        for (const Found& found : found_) {
            if (found.id != id || (index_ && index_->vouched(found.position, check))) continue;
            if (!genuine(*found.element)) return false;
            if (index_) index_->vouch(found.position, check);
        }
        return true;
    }

private:
    struct Found {
        std::string_view id;
        const ConfigurationElement* element;
        std::size_t position;
    };
    std::vector<Found> found_;  // in list order
    ElementIndex* index_ = nullptr;
};

// Nodes of the dataset validation that every generation builds alike. For a dataset X:
//   "__validation_script"   static, shared by all datasets of a list: the runner
//   "__validation_check"    static, shared by all datasets of a list: the gate (check_validation.py)
//   X_validation            container: the runner; output: the dataset, types, report, log
//   X_validation_log        container: the log of X_validation (the generations that keep it)
//   X_validation_report     container: the report of X_validation
//   X_validation_check      container: the gate; fails unless the report's outcome is PASSED

inline constexpr std::string_view VALIDATION_SCRIPT_ID = "__validation_script";
inline constexpr std::string_view VALIDATION_CHECK_ID = "__validation_check";
// The report's file name in the outputs of X_validation and X_validation_report.
inline constexpr std::string_view VALIDATION_REPORT_FILENAME = "validation-report.json";

// "{X}_validation_report": the node that publishes the report of dataset X.
std::string get_validation_report_id(std::string_view leaf_id);

// The refusal of a node found under `id`, reserved for a shared validation node.
std::string reserved_id_taken(std::string_view id);

// Refuses dataset `leaf_id` when one of its own node ids is one of `shared_ids`.
error::Result<void> refuse_shared_ids(std::string_view leaf_id, std::span<const std::string_view> own_ids,
                                      std::span<const std::string_view> shared_ids);

// The runner (serving `runner`) and the gate not yet in the list, to be appended in this order;
// `found` holds the list's elements under VALIDATION_SCRIPT_ID and VALIDATION_CHECK_ID. A node
// found under either identifier must be that node apart from its enclave: anything else is
// refused, so that no other node stands in for them.
error::Result<Elements> missing_shared_scripts(const ElementsUnder& found, std::string_view runner,
                                               Enclave static_enclave);

// The ids of the nodes of dataset X that read the output of X_validation.
struct ValidationOutputIds {
    std::string log;     // X_validation_log
    std::string report;  // X_validation_report
    std::string check;   // X_validation_check
};

// Those ids for dataset `leaf_id`.
ValidationOutputIds validation_output_ids(std::string_view leaf_id);

// Appends the nodes that read the output of `validation_id` (X_validation) under `ids`, which they
// take: X_validation_log when `log_node`, then X_validation_report and X_validation_check.
void append_validation_output_nodes(Elements& elements, std::string_view validation_id, ValidationOutputIds ids,
                                    bool log_node, Enclave python_enclave);

}  // namespace vob::validation
