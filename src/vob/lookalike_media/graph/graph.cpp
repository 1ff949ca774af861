/*
 * Compiles a lookalike-media room into its compute graph and permissions. Compiler holds
 * references to a GraphPolicy, the source (a computation of any compute version or a flat room)
 * and its feature list. add_compute_nodes builds in one pass: attestations, dataset leaves and
 * audience validation, ingestion containers, package and configuration nodes, computations,
 * optional report and debug nodes, then grants and the authentication method. The policy chooses
 * the ingestion layout, configuration file, early permissions, training step and resource sources.
 * Features switch rate limiting, audit logs, development computations, model evaluation and debug
 * mode.
 */
#include "vob/lookalike_media/graph/graph.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "vob/media/graph.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/resources/resource.hpp"
#include "vob/validation/generations.hpp"
#include "vob/validation/nodes.hpp"

namespace vob::lookalike_media::graph {
namespace {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;
namespace res = resources;

// Feature names looked up in the room's feature list; they must equal, byte for byte, the strings
// create_compute stores.
constexpr std::string_view ENABLE_AUDIT_LOG_RETRIEVAL = "ENABLE_AUDIT_LOG_RETRIEVAL";
constexpr std::string_view ENABLE_DEV_COMPUTATIONS = "ENABLE_DEV_COMPUTATIONS";
constexpr std::string_view ENABLE_RATE_LIMITING = "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET";
constexpr std::string_view ENABLE_MODEL_PERFORMANCE_EVALUATION = "ENABLE_MODEL_PERFORMANCE_EVALUATION";
constexpr std::string_view ENABLE_DEBUG_MODE = "ENABLE_DEBUG_MODE";

// Names both the static configuration node and its mount. Containers mount it only under
// RoomConfig::Settings; otherwise EMPTY_CONFIG holds "{}" and no container mounts it.
constexpr std::string_view CONFIG = "lm_dcr_config.json";
constexpr std::string_view EMPTY_CONFIG = "media_data_room_config.json";
// Name of the static package node; its resource file is this name plus ".tar.gz".
constexpr std::string_view PACKAGE = "qj_media_dcr";
// Parameter node that get_lookalike_audience reads.
constexpr std::string_view REQUESTED_AUDIENCE = "requested_audience.json";
// Leaf whose name is also its mount path in every container that reads it.
constexpr std::string_view ACTIVATED_AUDIENCES = "activated_audiences.json";

// A script of compute version 1, which the other versions share: "<name>.py" in its directory.
std::string_view v1_script(std::string_view name) {
    // For example, "score_users" is looked up as
    // scripts/lookalike_media/compute/v1/score_users.py.
    return res::get(std::string("scripts/lookalike_media/compute/v1/").append(name).append(".py"));
}

// The nodes that get a log and a timer-report node in debug mode, in this order; the
// model-quality report node follows when it is present.
constexpr std::array<std::string_view, 13> debug_nodes{
    "compute_relevant_users", "prepare_training_data", "score_users",        "ingest_matching",
    "ingest_audiences",       "ingest_demographics",   "ingest_embeddings",  "ingest_segments",
    "overlap_basic",          "compute_audience_sizes", "consentless_overlap_insights",
    "modelled_audience_insights", "create_activated_audiences"};

// ----- permissions -------------------------------------------------------------------------------

using namespace media::graph;

// The four roles of a lookalike-media room.
constexpr RoleMask ALL_ROLES = mask({ADVERTISER, PUBLISHER, OBSERVER, AGENCY});

// Execute and retrieve on the log and timer-report nodes of `node`, for every role.
std::array<Grant, 4> debug_node_permissions(std::string_view node) {
    // For node "score_users" the four rows cover score_users_log and score_users_timer_report.
    const std::string log = std::string(node) + "_log";
    const std::string timer = std::string(node) + "_timer_report";
    return {Grant{execute_compute(log), ALL_ROLES}, Grant{retrieve_compute_result(log), ALL_ROLES},
            Grant{execute_compute(timer), ALL_ROLES}, Grant{retrieve_compute_result(timer), ALL_ROLES}};
}

// The rows every room has, in this order; the report rows where the audiences are ingested on
// their own.
std::vector<Grant> base_permissions(const GraphPolicy& policy) {
    // Role masks shared by several rows below.
    const RoleMask advertiser = mask({ADVERTISER});
    const RoleMask publisher = mask({PUBLISHER});
    const RoleMask advertiser_agency = mask({ADVERTISER, AGENCY});
    // The validation report node of the audiences leaf, executable and retrievable by the
    // advertiser only.
    const std::string report = validation::get_validation_report_id("audiences");
    // Room version 0 lets only the advertiser and the agency run the audience sizes, and only the
    // advertiser write the activated audiences.
    const RoleMask sizes = policy.early_permissions ? advertiser_agency : ALL_ROLES;
    // Otherwise the sizes are open to every role, and the activated audiences to the advertiser
    // and the agency.
    const RoleMask activated = policy.early_permissions ? advertiser : advertiser_agency;
    std::vector<Grant> grants{
        {{dr::RetrieveDataRoomPermission{}}, ALL_ROLES},
        {{dr::RetrievePublishedDatasetsPermission{}}, ALL_ROLES},
        {{dr::UpdateDataRoomStatusPermission{}}, mask({ADVERTISER, PUBLISHER, AGENCY})},
        {execute_compute("consentless_overlap_insights"), ALL_ROLES},
        {retrieve_compute_result("consentless_overlap_insights"), ALL_ROLES},
        {execute_compute("compute_audience_sizes"), sizes},
        {retrieve_compute_result("compute_audience_sizes"), advertiser_agency},
        {execute_compute("modelled_audience_insights"), advertiser_agency},
        {retrieve_compute_result("modelled_audience_insights"), advertiser_agency},
        {execute_compute("view_activated_audiences"), advertiser_agency},
        {retrieve_compute_result("view_activated_audiences"), advertiser_agency},
        {execute_compute("modelled_audience_insights_view"), publisher},
        {retrieve_compute_result("modelled_audience_insights_view"), publisher},
        {execute_compute("get_lookalike_audience"), publisher},
        {retrieve_compute_result("get_lookalike_audience"), publisher},
        {execute_compute("view_published_activated_audiences"), publisher},
        {retrieve_compute_result("view_published_activated_audiences"), publisher},
        {leaf_crud(ACTIVATED_AUDIENCES), activated},
        {leaf_crud("audiences"), advertiser},
        {execute_compute(report), advertiser},
        {retrieve_compute_result(report), advertiser},
        {leaf_crud("matching"), publisher},
        {leaf_crud("segments"), publisher},
        {leaf_crud("demographics"), publisher},
        {leaf_crud("embeddings"), publisher},
    };
    // These rows name the copy node that add_compute_nodes adds only outside the MatchingInfo
    // layout.
    if (policy.ingestion == Ingestion::AudiencesAndMatching) {
        grants.push_back({execute_compute("ingest_audiences_report"), advertiser_agency});
        grants.push_back({retrieve_compute_result("ingest_audiences_report"), advertiser_agency});
    }
    return grants;
}

// ----- nodes -------------------------------------------------------------------------------------

cc::MountPoint mount(std::string_view path_and_node) { return {std::string(path_and_node), std::string(path_and_node)}; }
// Path and node differ, as where a script node is mounted as ingest.py or run.py.
cc::MountPoint mount(std::string_view path, std::string_view node) { return {std::string(path), std::string(node)}; }

// A container running `python3 <command>` on the Python enclave.
struct ContainerNode {
    // Mounts in container order; add_container_node passes them on unchanged.
    std::vector<cc::MountPoint> mount_points{};
    // Nodes the container waits on beyond the ones it mounts.
    std::vector<std::string> extra_dependencies{};
    std::string name{};
    // Set from string literals; it is copied into the command when the container is added.
    std::string_view command{};
    // False by default, so containers get memory hints unless a computation turns them off.
    bool without_memory_hints = false;
};

// What the graph reads of a computation or of a flat room.
template <class Source>
constexpr bool is_flat_room = requires(const Source& source) { source.enable_download_by_publisher; };

// Compiles a computation of any compute version or a flat room of version 0 to 2 (Source).
template <class Source>
class Compiler {
public:
    // Keeps references only, so the policy, source and features must outlive the Compiler. Rate
    // limiting is set up before any node exists.
    Compiler(const GraphPolicy& policy, const Source& source, const std::vector<std::string>& features)
        : policy_(policy),
          source_(source),
          features_(features),
          graph_(source.driver_enclave_specification, source.python_enclave_specification) {
        // A flat room has no rate limit.
        if constexpr (!is_flat_room<Source>) {
            // Computations limit publishing only when they carry the rate-limiting flag;
            // create_compute adds it unless the request turned it off.
            if (has(ENABLE_RATE_LIMITING)) graph_.limit_rate_as(source);
        }
    }

    // Feature tests: an entry equal to the flag, byte for byte, anywhere in the list.
    bool has(std::string_view flag) const { return media::graph::has(features_, flag); }
    bool enable_audit_log_retrieval() const { return has(ENABLE_AUDIT_LOG_RETRIEVAL); }
    // Model evaluation and debug mode need both the policy switch and the feature. Under a policy
    // without model_quality_and_debug, the feature alone does nothing.
    bool enable_model_performance_evaluation() const {
        return policy_.model_quality_and_debug && has(ENABLE_MODEL_PERFORMANCE_EVALUATION);
    }
    bool enable_dev_computations() const { return has(ENABLE_DEV_COMPUTATIONS); }
    bool enable_debug_mode() const { return policy_.model_quality_and_debug && has(ENABLE_DEBUG_MODE); }

    error::Result<void> add_compute_nodes() {
        // A failed attestation step returns before any node is added.
        if (auto r = graph_.add_attestations(); !r) return r;

        // The validation config depends on the matching-id format, on whether a hashing algorithm
        // is set, and on the policy's unique-rows rule.
        const auto config = audiences_validation_config(
            validated_matching_id_format(source_.matching_id_format, source_.hash_matching_id_with.has_value()),
            policy_.unique_audience_rows);
        // The audiences leaf must exist before add_nodes_v2, which attaches the validation nodes
        // to it by id.
        graph_.add_leaf("audiences", true, true);
        const validation::Enclave driver = graph_.driver();
        const validation::Enclave python = graph_.python();
        if (auto r = validation::add_nodes_v2(graph_.elements(), {.leaf_id = "audiences", .input_node_id = "audiences",
                                                                  .config = config, .static_enclave = driver,
                                                                  .python_enclave = python});
            !r) {
            return r;
        }
        graph_.add_leaf("matching", true, true);
        graph_.add_leaf("segments", true, true);
        graph_.add_leaf("demographics", false, true);
        graph_.add_leaf("embeddings", false, true);
        // Only this leaf's last setting comes from the policy.
        graph_.add_leaf(ACTIVATED_AUDIENCES, false, policy_.rate_limit_activated_audiences);

        // These three read their raw leaves; only the audiences are ingested from their validated
        // table.
        add_ingestion_node("ingest_demographics", "demographics", false);
        add_ingestion_node("ingest_segments", "segments", false);
        add_ingestion_node("ingest_embeddings", "embeddings", false);
        // MatchingInfo ingests matching against the validated audiences in one container. Any
        // other layout ingests the audiences, then matching on top of them, plus the report copy.
        if (policy_.ingestion == Ingestion::MatchingInfo) {
            add_matching_info_ingestion();
        } else {
            add_ingestion_node("ingest_audiences", "audiences", true);
            add_ingest_matching_node();
            add_report_node();
        }

        // The package content comes from the policy's archive path unless a resource directory or
        // callback supplies it.
        graph_.add_static_node(PACKAGE, resource(PACKAGE, res::get(policy_.package_archive_path)));
        if (policy_.config == RoomConfig::Settings) graph_.add_static_node(CONFIG, config_document());
        else graph_.add_static_node(EMPTY_CONFIG, "{}");
        add_computations();
        add_modelled_audience_insight_nodes();
        add_activated_audiences_nodes();
        // The report node reads score_users, which add_computations has added.
        if (enable_model_performance_evaluation()) add_retrieve_model_quality_report();

        if (enable_debug_mode()) {
            // With model evaluation on, 14 nodes get log and timer nodes, so 56 grant rows are
            // reserved and granted in one call.
            std::vector<std::string_view> observed(debug_nodes.begin(), debug_nodes.end());
            if (enable_model_performance_evaluation()) observed.push_back("retrieve_model_quality_report");
            std::vector<Grant> grants;
            grants.reserve(observed.size() * 4);
            for (std::string_view node : observed) {
                graph_.add_debug_nodes(node);
                std::ranges::move(debug_node_permissions(node), std::back_inserter(grants));
            }
            graph_.grant(grants);
        }
        // The base rows follow the debug rows in grant order.
        graph_.grant(base_permissions(policy_));
        if (enable_model_performance_evaluation()) {
            graph_.grant({{execute_compute("retrieve_model_quality_report"), ALL_ROLES},
                                {retrieve_compute_result("retrieve_model_quality_report"), ALL_ROLES}});
        }
        // Audit logs are granted to every role, development computations to the publisher only.
        if (enable_audit_log_retrieval()) graph_.grant({Grant{{dr::RetrieveAuditLogPermission{}}, ALL_ROLES}});
        if (enable_dev_computations()) {
            graph_.grant({Grant{{dr::ExecuteDevelopmentComputePermission{}}, mask({PUBLISHER})}});
        }
        // The room's root certificate, added after every node and grant.
        graph_.add_authentication_method(source_.authentication_root_certificate_pem);
        return {};
    }

    Graph& graph() { return graph_; }

private:
    // {"modelEvaluation":...,"enableDebugMode":...} of the computation (not of the features).
    std::string config_document() const {
        // A flat room has no model-evaluation or debug settings to write.
        if constexpr (is_flat_room<Source>) {
            return "{}";
        } else {
            // Written from the computation's own fields, not from the feature list, so a feature
            // can be on while its setting here is off.
            return json::to_text(records::LookalikeMediaDataRoomConfigV1{source_.model_evaluation, source_.enable_debug_mode});
        }
    }

    // The resource of `node` (the package or the script the node runs): `fixed` where the policy
    // names its resources, else the version's embedded file. A resource the version does not
    // embed is noted, and the compile refuses the room; the node is left empty meanwhile.
    std::string_view resource(std::string_view node, std::string_view fixed) {
        // With neither a resource directory nor a callback, the version's fixed content is used as
        // is.
        if (policy_.resource_dir.empty() && !policy_.resource) return fixed;
        // The file looked for is "qj_media_dcr.tar.gz" for the package and "<node>.py" for any
        // other node.
        const std::string file = node == PACKAGE ? std::string(PACKAGE) + ".tar.gz" : std::string(node) + ".py";
        // A callback answers alone. Without one, the three shared view scripts are tried first,
        // then the file in the resource directory.
        std::optional<std::string_view> found = policy_.resource ? policy_.resource(node) : shared_view_script(node);
        if (!found && !policy_.resource) found = res::find(std::string(policy_.resource_dir) + file);
        if (found) return *found;
        // The missing path is recorded so the compile refuses the room, and an empty view stands
        // in as the node's content.
        graph_.note_missing(std::string(policy_.resource_dir) + file);
        return {};
    }

    // The mounts of `nodes` (each under its own name), then the package when `package`, then the
    // room's configuration file where the containers mount it.
    std::vector<cc::MountPoint> inputs(std::initializer_list<std::string_view> nodes, bool package = true) const {
        std::vector<cc::MountPoint> mounts;
        // Leaves room for the package and configuration mounts added after the nodes.
        mounts.reserve(nodes.size() + 2);
        for (std::string_view node : nodes) mounts.push_back(mount(node));
        if (package) mounts.push_back(mount(policy_.package_mount, PACKAGE));
        if (policy_.config == RoomConfig::Settings) mounts.push_back(mount(CONFIG));
        return mounts;
    }

    void add_container_node(ContainerNode node) {
        // Containers keep logs exactly when debug mode is on.
        graph_.add_container({.name = node.name,
                              .command = {"python3", std::string(node.command)},
                              .mounts = std::move(node.mount_points),
                              .extra_dependencies = std::move(node.extra_dependencies),
                              .logs = enable_debug_mode(),
                              .memory_hints = !node.without_memory_hints});
    }

    // The static node "<name>_script", then the container "<name>" running it on `dataset`, or on
    // the dataset's validated table when `validated`.
    void add_ingestion_node(std::string_view name, std::string_view dataset, bool validated) {
        const std::string script_node = std::string(name) + "_script";
        graph_.add_static_node(script_node, resource(name, ingestion_scripts(name)));
        // inputs({}) gives only the package and config mounts; the script and dataset are inserted
        // before them, giving ingest.py, dataset, package, config.
        std::vector<cc::MountPoint> mounts = inputs({});
        mounts.insert(mounts.begin(), {mount("ingest.py", script_node),
                                       mount(dataset, validated ? std::string(dataset) + "_validation" : std::string(dataset))});
        ContainerNode node{.mount_points = std::move(mounts), .name = std::string(name), .command = "/input/ingest.py"};
        // A validated ingestion also waits on the dataset's check, e.g.
        // audiences_validation_check.
        if (validated) node.extra_dependencies = {std::string(dataset) + "_validation_check"};
        add_container_node(std::move(node));
    }

    // Any name not listed falls back to the audiences script.
    static std::string_view ingestion_scripts(std::string_view name) {
        if (name == "ingest_demographics") return v1_script("ingest_demographics");
        if (name == "ingest_segments") return v1_script("ingest_segments");
        if (name == "ingest_embeddings") return v1_script("ingest_embeddings");
        return v1_script("ingest_audiences");
    }

    // The matching table ingested against the validated audiences; the check of the validation
    // and the matching leaf are listed again after the mounts.
    void add_matching_info_ingestion() {
        // No fixed content: only the policy's resource callback or directory can supply this
        // script.
        graph_.add_static_node("ingest_matching_info_script", resource("ingest_matching_info", {}));
        // The validated audiences are mounted under the path "audiences", giving ingest.py,
        // audiences, matching, package, config.
        std::vector<cc::MountPoint> mounts = inputs({"matching"});
        mounts.insert(mounts.begin(), {mount("ingest.py", "ingest_matching_info_script"),
                                       mount("audiences", "audiences_validation")});
        add_container_node({.mount_points = std::move(mounts),
                            .extra_dependencies = {"audiences_validation_check", "matching"},
                            .name = "ingest_matching_info",
                            .command = "/input/ingest.py"});
    }

    void add_ingest_matching_node() {
        graph_.add_static_node("ingest_matching_script",
                        resource("ingest_matching", v1_script("ingest_matching")));
        // Matching is ingested on top of the ingested audiences, with the script mounted first.
        std::vector<cc::MountPoint> mounts = inputs({"ingest_audiences", "matching"});
        mounts.insert(mounts.begin(), mount("ingest.py", "ingest_matching_script"));
        add_container_node({.mount_points = std::move(mounts), .name = "ingest_matching", .command = "/input/ingest.py"});
    }

    void add_report_node() {
        // Copies report.json out of the ingest_audiences output into this node's own output.
        graph_.add_copy_node("ingest_audiences_report", "ingest_audiences",
                             {"cp", "/input/upstream/report.json", "/output/report.json"});
    }

    // The static node "<name>_script.py", then the container running it with `inputs` mounted
    // after the script.
    void add_computation(std::string_view name, std::string_view script, std::vector<cc::MountPoint> inputs,
                         bool memory_hints, std::string_view script_mount = "run.py",
                         std::string_view command = "/input/run.py") {
        // For "overlap_basic", the static node is overlap_basic_script.py.
        const std::string script_node = std::string(name) + "_script.py";
        graph_.add_static_node(script_node, resource(name, script));
        add_computation_container(name, script_node, std::move(inputs), memory_hints, script_mount, command);
    }

    void add_computation_container(std::string_view name, const std::string& script_node,
                                   std::vector<cc::MountPoint> inputs, bool memory_hints,
                                   std::string_view script_mount = "run.py", std::string_view command = "/input/run.py") {
        std::vector<cc::MountPoint> mounts;
        mounts.reserve(inputs.size() + 1);
        // The script mount always comes first, then the inputs in the order given.
        mounts.push_back(mount(script_mount, script_node));
        std::ranges::move(inputs, std::back_inserter(mounts));
        add_container_node({.mount_points = std::move(mounts),
                            .name = std::string(name),
                            .command = command,
                            .without_memory_hints = !memory_hints});
    }

    void add_computations() {
        const bool info = policy_.ingestion == Ingestion::MatchingInfo;
        // Downstream nodes mount whichever matching ingestion exists in this layout.
        const std::string_view matching = info ? "ingest_matching_info" : "ingest_matching";
        add_computation("compute_relevant_users", v1_script("compute_relevant_users"),
                        inputs({"ingest_embeddings", "ingest_segments"}), true);
        // Without separate audience ingestion, ingest_audiences is not mounted because it was
        // never added.
        add_computation("overlap_basic", v1_script("overlap_basic"),
                        info ? inputs({matching, "compute_relevant_users"})
                             : inputs({matching, "ingest_audiences", "compute_relevant_users"}),
                        true);
        // Its script comes from the policy's path rather than from the v1 scripts.
        add_computation("consentless_overlap_insights", res::get(policy_.consentless_overlap_insights_path),
                        info ? inputs({"compute_relevant_users", matching, "ingest_demographics", "ingest_segments"})
                             : inputs({"compute_relevant_users", "ingest_audiences", matching, "ingest_demographics",
                                       "ingest_segments"}),
                        true);
        // The training data: prepared by a node of their own, or read by the scoring itself.
        auto training_inputs = inputs({"ingest_demographics", "ingest_segments", "ingest_embeddings",
                                       "compute_relevant_users", matching, "overlap_basic"});
        // With the step, prepare_training_data takes the six inputs and score_users reads only its
        // output; without it, score_users takes the six directly.
        if (policy_.training_data_step) {
            add_computation("prepare_training_data", v1_script("prepare_training_data"),
                            std::move(training_inputs), true);
            add_computation("score_users", v1_script("score_users"),
                            inputs({"prepare_training_data"}), false);
        } else {
            add_computation("score_users", v1_script("score_users"),
                            std::move(training_inputs), false);
        }
        add_computation("create_activated_audiences", v1_script("create_activated_audiences"),
                        inputs({ACTIVATED_AUDIENCES, "score_users"}), false);

        // The parameter stands between the script node and the container that reads it.
        const std::string script_node = "get_lookalike_audience_script.py";
        // The script node is added by hand so that the parameter node falls between it and the
        // container.
        graph_.add_static_node(script_node,
                        resource("get_lookalike_audience", v1_script("get_lookalike_audience")));
        graph_.add_parameter(REQUESTED_AUDIENCE);
        // Reads the activated audiences leaf, the requested-audience parameter and the created
        // activated audiences.
        add_computation_container("get_lookalike_audience", script_node,
                                  inputs({ACTIVATED_AUDIENCES, REQUESTED_AUDIENCE, "create_activated_audiences"}), false);
    }

    void add_modelled_audience_insight_nodes() {
        add_computation("modelled_audience_insights", res::get(policy_.modelled_audience_insights_path),
                        inputs({"create_activated_audiences", "ingest_segments", "ingest_demographics",
                                "compute_relevant_users"}),
                        true);
        add_computation("modelled_audience_insights_view",
                        v1_script("modelled_audience_insights_view"),
                        inputs({"modelled_audience_insights", ACTIVATED_AUDIENCES}, false), false);
    }

    void add_activated_audiences_nodes() {
        add_computation("view_activated_audiences", v1_script("view_activated_audiences"),
                        inputs({ACTIVATED_AUDIENCES}, false), false);
        // Same inputs as the view above, but its script is mounted as view.py and run from
        // /input/view.py.
        add_computation("view_published_activated_audiences",
                        v1_script("view_published_activated_audiences"),
                        inputs({ACTIVATED_AUDIENCES}, false), false, "view.py", "/input/view.py");
        add_computation("compute_audience_sizes", v1_script("compute_audience_sizes"),
                        inputs({"score_users"}), false);
    }

    void add_retrieve_model_quality_report() {
        add_computation("retrieve_model_quality_report",
                        v1_script("retrieve_model_quality_report"),
                        inputs({"score_users"}), false);
    }

    // References bound in the constructor; they follow its lifetime rule.
    const GraphPolicy& policy_;
    const Source& source_;
    const std::vector<std::string>& features_;
    Graph graph_;
};

// The graph, the role checks, one user-permission element per user and role, then the refusal of
// a version whose resources are not all embedded.
template <class Source>
error::Result<CompiledRoom> compile_source(const GraphPolicy& policy, const Source& source,
                                           const std::vector<std::string>& features) {
    // One Compiler per compile; a node-building failure returns its error unchanged.
    Compiler<Source> compiler(policy, source, features);
    if (auto r = compiler.add_compute_nodes(); !r) return std::unexpected(std::move(r.error()));
    // Finishes with the source's participants, the policy's name, and the source's id and name.
    return finish_compiled_room(compiler.graph(), participants_of(source), policy.name, source.id, source.name);
}

}  // namespace

// Serves the three view nodes whose scripts every version shares. Other nodes get nullopt and are
// then looked up in the resource directory.
std::optional<std::string_view> shared_view_script(std::string_view node) {
    if (node == "modelled_audience_insights_view") return v1_script("modelled_audience_insights_view");
    if (node == "view_activated_audiences") return v1_script("view_activated_audiences");
    if (node == "view_published_activated_audiences") return v1_script("view_published_activated_audiences");
    return std::nullopt;
}

template <unsigned V>
error::Result<CompiledRoom> GraphCode<V>::compile(const GraphPolicy& policy,
                                                  const records::LookalikeMediaDcrCompute<V>& compute,
                                                  const std::vector<std::string>& features, const models::feature::Requirements&) {
    // The requirements are not read; only the features and the computation shape the graph.
    return compile_source(policy, compute, features);
}

// The flat rooms' audit-log and development switches, as the features a computation carries.
template <unsigned V>
error::Result<CompiledRoom> RoomGraphCode<V>::compile(const GraphPolicy& policy,
                                                      const records::LookalikeMediaDataRoomLegacy<V>& room) {
    // A flat room's two switches become features. It never carries rate-limiting, model-evaluation
    // or debug features, so those parts are never built for it.
    std::vector<std::string> features;
    if (room.enable_audit_log_retrieval) features.emplace_back(ENABLE_AUDIT_LOG_RETRIEVAL);
    if (room.enable_dev_computations) features.emplace_back(ENABLE_DEV_COMPUTATIONS);
    return compile_source(policy, room, features);
}

}  // namespace vob::lookalike_media::graph

// The graph's code of every compute version and of every flat room version, compiled here: the
// build writes a line `template struct vob::lookalike_media::graph::GraphCode<N>;` for each
// compute version directory v3/compute/vN/, and one `...::RoomGraphCode<N>;` for each room
// version directory vN/ (cmake/parts/37-lookalike-media.cmake).
#include "vob/lookalike_media/version_code.inc"
#include "vob/lookalike_media/room_code.inc"
