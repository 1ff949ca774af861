/*
 * Turns a room definition, a compute version's policy and the room's feature list into a compiled
 * DataRoom. The file-local Compiler fills one media graph in a fixed order: the "config.json"
 * static node, the room's Python environment when the layout has one, the package archive,
 * attestations, the validated dataset leaves, two more leaves, the policy's node rows whose
 * condition holds, debug nodes, grant lists G1 to G12 and the authentication method. Container
 * rows record their node ids as they are added, and the debug nodes and the grants read that list
 * afterwards. compile runs one Compiler, then adds the participants and finishes the room.
 */
#include "vob/ab_media/compiler/compiler.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "vob/ab_media/compiler/grants.hpp"
#include "vob/ab_media/compiler/config.hpp"
#include "vob/media/graph.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/validation/generations.hpp"
#include "vob/validation/media_schemas.hpp"
#include "vob/validation/nodes.hpp"
#include "vob/validation/python_env.hpp"

namespace vob::ab_media::compiler {
namespace {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;
using models::format_types::v0::FormatType;

constexpr std::string_view CONFIG = "config.json";
constexpr std::string_view PACKAGE = "qj_media_dcr";

// The datasets that are validated, in the order the graph adds them.
enum class Dataset { Audiences, Matching, Segments, Demographics };
// add_validated_leaves walks this array, so its order is the order in which the leaves and their
// validation nodes enter the graph.
constexpr std::array<std::pair<Dataset, std::string_view>, 4> validated_datasets{{
    {Dataset::Audiences, "audiences"},
    {Dataset::Matching, "matching"},
    {Dataset::Segments, "segments"},
    {Dataset::Demographics, "demographics"},
}};

class Compiler {
public:
    // The four references are borrowed, so the caller's objects must outlive the Compiler. Both
    // enclave specification pointers of the room are dereferenced here and must be non-null.
    // driver_ and python_ are initialised from graph_, which works only because graph_ is declared
    // before them.
    Compiler(const CompilerPolicy& policy, const RoomDefinition& room, const std::vector<std::string>& feature_list,
             const Features& features)
        : policy_(policy),
          room_(room),
          feature_list_(feature_list),
          features_(features),
          graph_(*room.driver_enclave_specification, *room.python_enclave_specification),
          driver_(graph_.driver()),
          python_(graph_.python()) {
        // The room is passed whole because it carries the publish rate-limit window and count.
        if (features_.enable_rate_limiting_on_publish_dataset()) graph_.limit_rate_as(room);
    }

    // Stops at the first failing step and returns its error, leaving the graph partly built.
    error::Result<void> add_compute_nodes() {
        graph_.add_static_node(CONFIG, config_document());
        if (environment()) {
            // When the policy's requirements file is not found, the environment is created with
            // empty pins rather than failing here.
            if (auto r = validation::add_python_env_creation(python_env_id, graph_.elements(),
                                                             policy_.find(policy_.requirements).value_or(std::string_view{}),
                                                             driver_.specification_id, driver_.protocol,
                                                             python_.specification_id, python_.protocol, std::nullopt,
                                                             std::nullopt);
                !r) {
                return std::unexpected(std::move(r.error()));
            }
        }
        graph_.add_static_node(PACKAGE, graph_.resource(policy_.find(policy_.package_archive), policy_.package_archive));
        if (auto r = graph_.add_attestations(); !r) return r;
        if (auto r = add_validated_leaves(); !r) return r;
        graph_.add_leaf("embeddings", false, true);
        graph_.add_leaf("audiences.json", false, false);

        // Rows run in table order, and a row whose condition does not hold for the features is
        // skipped entirely, with no node, mounts or container id.
        for (const NodeRow& row : policy_.nodes) {
            if (!holds(row.when, features_)) continue;
            switch (row.kind) {
                case NodeKind::Parameter: graph_.add_parameter(row.id); break;
                case NodeKind::Copy: add_copy(row); break;
                case NodeKind::Container:
                    if (auto r = add_computation(row, find_script(policy_, row)); !r) return r;
                    break;
            }
        }

        // Taken after the row loop, so it holds exactly the container rows that were added.
        const std::vector<std::string> containers = container_node_ids_;
        if (features_.enable_debug_mode()) {
            for (const std::string& node : containers) graph_.add_debug_nodes(node);
        }
        // Walks GrantList by its underlying value from G1 to G12, which relies on the enumerators
        // being contiguous from zero. Since role permission lists keep the order in which grants
        // are made, this order shows in the result.
        for (std::uint8_t list = 0; list <= static_cast<std::uint8_t>(GrantList::G12); ++list) {
            graph_.grant(grant_list(static_cast<GrantList>(list), features_, containers, policy_.report_grants));
        }
        // Added last, after every node and grant.
        graph_.add_authentication_method(std::string(room_.authentication_root_certificate_pem));
        return {};
    }

    media::graph::Graph& graph() { return graph_; }

private:
    bool environment() const { return policy_.layout == Layout::Environment; }

    // The room settings the scripts read.
    std::string config_document() const {
        return write_config(config_of(room_.model_evaluation, feature_list_));
    }

    // In the Plain layout every dataset gets its leaf but only "audiences" is validated, by
    // generation 7 without dropping invalid rows. In the Environment layout every dataset goes
    // through the policy's validation builder, with drop_invalid_rows taken from the room's
    // features.
    error::Result<void> add_validated_leaves() {
        const FormatType matching_id_format =
            media::graph::validated_matching_id_format(room_.matching_id_format, room_.hash_matching_id);
        const bool drop_invalid_rows = features_.has(ENABLE_DROP_INVALID_ROWS);
        for (const auto& [dataset, leaf] : validated_datasets) {
            // The init-capture copies the enum value into the lambda, which picks the dataset's
            // validation config.
            const models::validation_config::ValidationConfig config = [&, dataset = dataset] {
                switch (dataset) {
                    case Dataset::Audiences:
                        return media::graph::audiences_validation_config(matching_id_format, environment());
                    case Dataset::Matching: return validation::matching_validation_config(matching_id_format, std::nullopt);
                    case Dataset::Segments: return validation::segments_validation_config();
                    case Dataset::Demographics: break;
                }
                // Demographics breaks out of the switch to reach this return, as would any value
                // outside the enum.
                return validation::demographics_validation_config();
            }();
            // The second flag is true only for "audiences" and "matching".
            graph_.add_leaf(leaf, dataset == Dataset::Audiences || dataset == Dataset::Matching, true);
            if (!environment()) {
                // Plain layout: datasets other than "audiences" keep their bare leaf and nothing
                // else.
                if (dataset != Dataset::Audiences) continue;
                if (auto r = validation::add_nodes_v7(graph_.elements(),
                                                      {.leaf_id = leaf, .input_node_id = leaf, .config = config,
                                                       .static_enclave = driver_, .python_enclave = python_,
                                                       .switches = {.write_parquet = true}});
                    !r) {
                    return r;
                }
                continue;
            }
            if (auto r = policy_.add_nodes_for_validation(
                    graph_.elements(), {.leaf_id = leaf, .input_node_id = leaf, .config = config,
                                        .static_enclave = driver_, .python_enclave = python_,
                                        .switches = {.write_parquet = true, .drop_invalid_rows = drop_invalid_rows}});
                !r) {
                return r;
            }
        }
        return {};
    }

    // The row's script node, then its container.
    error::Result<void> add_computation(const NodeRow& row, const Script& script) {
        const std::string script_node = validation::node_id(row.id, row.script_suffix);
        // A script that was not found is recorded with its full path, directory + script + ".py".
        // An empty static node is still added so that the rest of the graph keeps its shape.
        if (!script.bytes) graph_.note_missing(std::string(script.directory) + std::string(row.script) + ".py");
        graph_.add_static_node(script_node, script.bytes.value_or(std::string_view{}));
        std::vector<cc::MountPoint> mounts;
        mounts.reserve(row.mount_count + 3);
        // The script is always the first mount, at the row's entry path; further mounts follow
        // only when their own condition holds.
        mounts.push_back({std::string(row.entry), script_node});
        for (const Mount& m : row.further_mounts()) {
            if (holds(m.when, features_)) mounts.push_back({std::string(m.path), std::string(m.node)});
        }
        return add_container_node(row, std::move(mounts));
    }

    // The node running /input/<entry>: in a room with a Python environment, the node's
    // environment-activation node first, then the node running the script in the environment
    // (mounted after `mounts`); otherwise the node running "python3" on the script.
    error::Result<void> add_container_node(const NodeRow& row, std::vector<cc::MountPoint> mounts) {
        const std::string_view name = row.id;
        std::vector<std::string> command;
        if (environment()) {
            if (auto r = validation::add_python_env_activation(name, graph_.elements(), driver_.specification_id, driver_.protocol);
                !r) {
                return r;
            }
            // Takes the part after the last '/'. When there is no '/', rfind gives npos and npos +
            // 1 wraps to 0, so the whole entry is kept. For example "src/run.py" gives "run.py",
            // while "src/" gives "" and is refused on the next line.
            const std::string_view file_name = row.entry.substr(row.entry.rfind('/') + 1);
            if (file_name.empty() || file_name == "." || file_name == "..") return error::fail("Unable to get file name");
            command = validation::get_python_command(python_env_id, name, file_name, mounts);
        } else {
            // Without an environment, the script mounted at /input/<entry> is run with "python3"
            // directly.
            command = {"python3", "/input/" + std::string(row.entry)};
        }
        // Recorded before the container is added; the debug nodes and the G2 grants are built from
        // this list.
        container_node_ids_.emplace_back(name);
        std::vector<std::string> extra_dependencies;
        // An empty extra dependency means the container gets none.
        if (!row.extra_dependency.empty()) extra_dependencies.emplace_back(row.extra_dependency);
        graph_.add_container({.name = name,
                              .command = std::move(command),
                              .mounts = std::move(mounts),
                              .extra_dependencies = std::move(extra_dependencies),
                              .logs = features_.enable_debug_mode()});
        return {};
    }

    // A copy row: one file of the upstream node's output copied into the node's own.
    void add_copy(const NodeRow& row) {
        // Copy rows must carry at least one mount; its node is the upstream. For example an entry
        // "a.csv" gives "cp /input/upstream/a.csv /output/a.csv".
        const Mount& upstream = row.mounts[0];
        const std::string file(row.entry);
        graph_.add_copy_node(row.id, upstream.node, {"cp", "/input/upstream/" + file, "/output/" + file});
    }

    const CompilerPolicy& policy_;
    const RoomDefinition& room_;
    const std::vector<std::string>& feature_list_;
    const Features& features_;
    media::graph::Graph graph_;
    validation::Enclave driver_;
    validation::Enclave python_;
    std::vector<std::string> container_node_ids_;
};

}  // namespace

// Rows other than containers get a default Script. A row listed in scripts.own is looked up only
// in the first directory. Other rows take the first directory whose file is found; when none has
// it, the result keeps the last directory tried with no bytes, so the missing-file note names that
// path. With no directories the default Script is returned.
Script find_script(const CompilerPolicy& policy, const NodeRow& row) {
    Script script;
    if (row.kind != NodeKind::Container) return script;
    const bool first_only = std::ranges::find(policy.scripts.own, row.id) != policy.scripts.own.end();
    for (std::string_view directory : policy.scripts.directories) {
        script = {directory, policy.find(std::string(directory) + std::string(row.script) + ".py")};
        if (script.bytes || first_only) break;
    }
    return script;
}

error::Result<media::graph::CompiledRoom> compile(unsigned version, const CompilerPolicy& policy,
                                                  const RoomDefinition& room, const std::vector<std::string>& feature_list) {
    // features is built from feature_list and lives to the end of compile, outlasting the Compiler
    // that borrows it.
    const Features features(feature_list);
    Compiler compiler(policy, room, feature_list, features);
    // A compile error is passed on unchanged; nothing past the graph is built.
    if (auto r = compiler.add_compute_nodes(); !r) return std::unexpected(std::move(r.error()));
    media::graph::Participants participants = media::graph::participants_of(room);
    participants.data_partner_enabled = features.enable_data_partner();
    // The pointer is copied as it is, so it stays null when the definition has no data-partner
    // list.
    participants.data_partners = room.data_partner_emails;
    return media::graph::finish_compiled_room(compiler.graph(), participants,
                                              media::graph::compute_version("RA-vazev", version),
                                              std::string(room.id), std::string(room.name));
}

}  // namespace vob::ab_media::compiler
