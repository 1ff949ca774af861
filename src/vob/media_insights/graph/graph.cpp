/*
 * Builds media-insights rooms for each compute version. GraphCode<V>::create turns a creation
 * request into the room's feature list, consumer requirements and compute definition.
 * GraphCode<V>::compile turns a stored compute back into a compiled room through Compiler<V>. The
 * compiler holds references to the version's GraphPolicy, the compute and the features for one
 * compile, and add_compute_nodes must run before graph() is read. It adds, in order: static config
 * and package, attestations, the validated audiences dataset, leaves, ingestion, computations,
 * optional debug nodes, permissions and authentication. Feature strings switch nodes and grants
 * on, and the policy decides validation generation, resource lookup, memory hints, config members
 * and the permission table.
 */
#include "vob/media_insights/graph/graph.hpp"

#include <algorithm>
#include <utility>

#include "vob/media/graph.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/resources/resource.hpp"
#include "vob/validation/generations.hpp"
#include "vob/validation/nodes.hpp"

namespace vob::media_insights::graph {
namespace {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;
using models::feature::RequirementFlag;
using models::feature::RequirementFlagValue;
using models::feature::RequirementOp;

// Feature names are looked up in the room's feature list with has(). A compile that finds one
// switches on the matching nodes, grants or config member.
constexpr std::string_view ENABLE_LOOKALIKE = "ENABLE_LOOKALIKE";
constexpr std::string_view ENABLE_INSIGHTS = "ENABLE_INSIGHTS";
constexpr std::string_view ENABLE_RETARGETING = "ENABLE_RETARGETING";
constexpr std::string_view HIDE_ABSOLUTE_VALUES = "HIDE_ABSOLUTE_VALUES_FROM_INSIGHTS";
constexpr std::string_view ENABLE_RATE_LIMITING = "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET";
constexpr std::string_view ENABLE_MODEL_PERFORMANCE_EVALUATION = "ENABLE_MODEL_PERFORMANCE_EVALUATION";
constexpr std::string_view ENABLE_DEBUG_MODE = "ENABLE_DEBUG_MODE";
constexpr std::string_view ENABLE_DATA_PARTNER = "ENABLE_DATA_PARTNER";
constexpr std::string_view ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD = "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD";
constexpr std::string_view ENABLE_EXCLUSION_TARGETING = "ENABLE_EXCLUSION_TARGETING";

// Node names. CONFIG and PACKAGE are also the mount targets shared by most containers, and PACKAGE
// is the package resource's base name, to which resource_path appends .tar.gz.
constexpr std::string_view CONFIG = "lm_dcr_config.json";
constexpr std::string_view PACKAGE = "qj_media_dcr";
constexpr std::string_view REQUESTED_AUDIENCE = "requested_audience.json";
constexpr std::string_view ACTIVATED_AUDIENCES = "activated_audiences.json";

// ----- creation ---------------------------------------------------------------------------------

RequirementFlag dataset_flag(std::string name) { return {std::move(name), models::feature::KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::dataset())}; }
// Like dataset_flag, but with the supported value; create uses it for MULTIPLE_MATCHING_ID among
// the optional requirements.
RequirementFlag supported_flag(std::string name) {
    return {std::move(name), models::feature::KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::supported())};
}

// ----- compile ----------------------------------------------------------------------------------

using namespace media::graph;

// Containers that ask for memory where the version gives memory hints, and those that never do.
enum class Weight : bool { Heavy, Light };

// Gathers one container's settings before add_container_node passes them to the graph. Designated
// initializers must follow this member order. weight defaults to Heavy, so a node asks for memory
// hints unless it says Light.
struct ContainerNode {
    std::vector<cc::MountPoint> mount_points{};
    std::vector<std::string> extra_dependencies{};
    std::string name{};
    std::string_view script_path{};
    Weight weight = Weight::Heavy;
};

// With one argument the path and the node share a name, so mount("overlap_basic") mounts node
// overlap_basic at path overlap_basic.
cc::MountPoint mount(std::string_view path_and_node) { return {std::string(path_and_node), std::string(path_and_node)}; }
cc::MountPoint mount(std::string_view path, std::string_view node) { return {std::string(path), std::string(node)}; }
// The package node is mounted under the file name qj_media_dcr.tar.gz, and the config node under
// its own name.
const cc::MountPoint package_mount{"qj_media_dcr.tar.gz", std::string(PACKAGE)};
const cc::MountPoint config_mount{std::string(CONFIG), std::string(CONFIG)};

// One instance builds one graph. It keeps references to the policy, compute and features, so it
// must not outlive the arguments of the compile that made it.
template <unsigned V>
class Compiler {
public:
    // The graph starts from the driver and python enclave specifications. Rate limiting is applied
    // here, before any node is added, when the room has ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET.
    Compiler(const GraphPolicy& policy, const records::MediaInsightsCompute<V>& compute,
             const std::vector<std::string>& features)
        : policy_(policy),
          compute_(compute),
          features_(features),
          graph_(compute.driver_enclave_specification, compute.python_enclave_specification) {
        if (has(ENABLE_RATE_LIMITING)) graph_.limit_rate_as(compute);
    }

    bool has(std::string_view feature) const { return media::graph::has(features_, feature); }
    bool enable_insights() const { return has(ENABLE_INSIGHTS); }
    bool enable_retargeting() const { return has(ENABLE_RETARGETING); }
    bool enable_lookalike() const { return has(ENABLE_LOOKALIKE); }
    // The switches a version does not know stay off whatever the room's features say.
    bool enable_data_partner() const { return policy_.data_partner && has(ENABLE_DATA_PARTNER); }
    bool enable_advertiser_audience_download() const {
        return policy_.advertiser_audience_download && has(ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD);
    }
    bool enable_exclusion_targeting() const { return policy_.exclusion_targeting && has(ENABLE_EXCLUSION_TARGETING); }
    // This also needs lookalike, because the quality report mounts score_users, which only the
    // lookalike branch adds. ENABLE_MODEL_PERFORMANCE_EVALUATION without ENABLE_LOOKALIKE leaves
    // it off.
    bool enable_model_performance_evaluation() const {
        return has(ENABLE_MODEL_PERFORMANCE_EVALUATION) && enable_lookalike();
    }
    // Audience nodes and grants follow if any of the three is on; exclusion targeting counts only
    // when the policy allows it.
    bool enable_audiences() const { return enable_lookalike() || enable_retargeting() || enable_exclusion_targeting(); }

    error::Result<void> add_compute_nodes() {
        // resource() may note a missing package here; the node is still added, and the compile
        // later refuses the room.
        graph_.add_static_node(CONFIG, config_document());
        graph_.add_static_node(PACKAGE, resource(PACKAGE));
        // A failure to add attestations ends the compile before any dataset or container is added.
        if (auto r = graph_.add_attestations(); !r) return r;

        // The matching ID format is validated together with whether the compute names a hashing
        // algorithm.
        const auto config = audiences_validation_config(
            validated_matching_id_format(compute_.matching_id_format, compute_.hash_matching_id_with.has_value()), false);
        const validation::Enclave driver = graph_.driver();
        const validation::Enclave python = graph_.python();
        // The audiences leaf must exist before the validation nodes, which read it as
        // input_node_id "audiences".
        graph_.add_leaf("audiences", true, true);
        const validation::ValidatedDataset audiences{.leaf_id = "audiences", .input_node_id = "audiences",
                                                     .config = config, .static_enclave = driver, .python_enclave = python,
                                                     .switches = {.write_parquet = true}};
        // The policy picks the validation node generation: V2 uses add_nodes_v2, and every other
        // value uses add_nodes_v6. A failure returns before the other leaves are added.
        auto validated = policy_.validation == Validation::V2 ? validation::add_nodes_v2(graph_.elements(), audiences)
                                                              : validation::add_nodes_v6(graph_.elements(), audiences);
        if (!validated) return validated;
        graph_.add_leaf("matching", true, true);
        graph_.add_leaf("segments", false, true);
        graph_.add_leaf("demographics", false, true);
        graph_.add_leaf("embeddings", false, true);
        graph_.add_leaf(ACTIVATED_AUDIENCES, false, false);

        // Only audiences is ingested from its validation output; the other three datasets are
        // mounted as uploaded.
        add_ingestion_node("ingest_demographics", "demographics", false);
        add_ingestion_node("ingest_segments", "segments", false);
        add_ingestion_node("ingest_embeddings", "embeddings", false);
        add_ingestion_node("ingest_audiences", "audiences", true);
        // ingest_matching mounts the output of ingest_audiences together with the matching leaf.
        add_ingest_matching_node();
        add_report_node();

        // Debug nodes are added after every container, because add_debug_nodes walks
        // container_names_ as filled so far; a container added later would get no log or timer
        // nodes. Grants come after both.
        add_computations();
        if (has(ENABLE_DEBUG_MODE)) add_debug_nodes();
        graph_.grant(permission_table());
        graph_.add_authentication_method(compute_.authentication_root_certificate_pem);
        return {};
    }

    Graph& graph() { return graph_; }

private:
    // Writes the config document: modelEvaluation first, then the first configuration_switches
    // entries of the table, each true when the room has its feature. For example, a value of 2
    // with only ENABLE_RETARGETING present writes "enableDebugMode":false,"enableRetargeting":true
    // after modelEvaluation.
    std::string config_document() const {
        std::string out;
        out.reserve(256);
        json::Writer w(out);
        w.raw("{\"modelEvaluation\":");
        json::write(w, compute_.model_evaluation);
        const auto flag = [&](std::string_view key, std::string_view feature) {
            w.raw(',');
            w.string(key);
            w.raw(':');
            w.boolean(has(feature));
        };
        // The members in their order; a version writes as many as it knows.
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> switches{{
            {"enableDebugMode", ENABLE_DEBUG_MODE},
            {"enableRetargeting", ENABLE_RETARGETING},
            {"enableInsights", ENABLE_INSIGHTS},
            {"enableLookalike", ENABLE_LOOKALIKE},
            {"hideAbsoluteValuesFromInsights", HIDE_ABSOLUTE_VALUES},
            {"enableExclusionTargeting", ENABLE_EXCLUSION_TARGETING},
        }};
        // Values of configuration_switches above 6 are capped by the table size.
        for (std::size_t i = 0; i < policy_.configuration_switches && i < switches.size(); ++i) {
            flag(switches[i].first, switches[i].second);
        }
        w.raw('}');
        return out;
    }

    // The resource of `node` (the package or the script the node runs). A resource the version
    // does not embed is noted, and the compile refuses the room; the node is left empty meanwhile.
    std::string_view resource(std::string_view node) {
        // A policy resource function replaces the embedded lookup completely; the embedded
        // resources are not consulted when one is set.
        std::optional<std::string_view> found = policy_.resource ? policy_.resource(node) : embedded_resource(node);
        if (found) return *found;
        // The missing path is recorded on the graph and an empty view is returned, so the static
        // node exists but has no content.
        graph_.note_missing(resource_path(node));
        return {};
    }

    std::optional<std::string_view> embedded_resource(std::string_view node) const {
        return resources::find(resource_path(node));
    }

    // The path below resources/ of the resource of `node`, from the version's row.
    std::string resource_path(std::string_view node) const {
        // The directory strings are concatenated without a separator, so they must end in one. For
        // example, resource_dir "d/" gives "d/qj_media_dcr.tar.gz" for the package. A script node
        // "overlap_basic" gives "d/overlap_basic.py", unless script_dir is non-empty and is used
        // instead.
        if (node == PACKAGE) return std::string(policy_.resource_dir).append(PACKAGE).append(".tar.gz");
        const std::string_view dir = policy_.script_dir.empty() ? policy_.resource_dir : policy_.script_dir;
        return std::string(dir).append(node).append(".py");
    }

    // Each container's name is recorded for add_debug_nodes. Logs follow debug mode, and memory
    // hints are requested only when the policy gives them and the node is Heavy.
    void add_container_node(ContainerNode node) {
        container_names_.push_back(node.name);
        graph_.add_container({.name = node.name,
                              .command = {"python3", std::string(node.script_path)},
                              .mounts = std::move(node.mount_points),
                              .extra_dependencies = std::move(node.extra_dependencies),
                              .logs = has(ENABLE_DEBUG_MODE),
                              .memory_hints = policy_.memory_hints && node.weight == Weight::Heavy});
    }

    // The script node is "<name>_script", without the .py that add_computation uses, and its
    // resource is "<name>.py". For a validated input such as audiences, the path "audiences" is
    // mounted from node "audiences_validation". The container then also depends on
    // "audiences_validation_check".
    void add_ingestion_node(std::string_view name, std::string_view input, bool validated) {
        const std::string script_node = std::string(name) + "_script";
        graph_.add_static_node(script_node, resource(name));
        ContainerNode node{.name = std::string(name), .script_path = "/input/ingest.py"};
        node.mount_points = {mount("ingest.py", script_node),
                             mount(input, validated ? std::string(input) + "_validation" : std::string(input)),
                             package_mount, config_mount};
        if (validated) node.extra_dependencies = {std::string(input) + "_validation_check"};
        add_container_node(std::move(node));
    }

    void add_ingest_matching_node() {
        // The same layout as add_ingestion_node, but its extra input is the ingested audiences
        // instead of a validated leaf, and it has no extra dependency.
        graph_.add_static_node("ingest_matching_script", resource("ingest_matching"));
        add_container_node({.mount_points = {mount("ingest.py", "ingest_matching_script"), mount("ingest_audiences"),
                                             mount("matching"), package_mount, config_mount},
                            .name = "ingest_matching",
                            .script_path = "/input/ingest.py"});
    }

    // A copy node that exposes ingest_audiences' report.json as its own output; it is not a
    // container, so it gets no debug nodes.
    void add_report_node() {
        graph_.add_copy_node("ingest_audiences_report", "ingest_audiences",
                             {"cp", "/input/upstream/report.json", "/output/report.json"});
    }

    // The static script node "<name>_script.py", then the container running it.
    void add_computation(std::string_view name, Weight weight, std::vector<cc::MountPoint> inputs,
                         std::string_view script_mount = "run.py", std::string_view script_path = "/input/run.py") {
        // The script node is "<name>_script.py", and its resource is "<name>.py". The script is
        // mounted first at script_mount and run from script_path, followed by the inputs in the
        // order given.
        const std::string script_node = std::string(name) + "_script.py";
        graph_.add_static_node(script_node, resource(name));
        std::vector<cc::MountPoint> mounts;
        mounts.reserve(inputs.size() + 1);
        mounts.push_back(mount(script_mount, script_node));
        std::ranges::move(inputs, std::back_inserter(mounts));
        add_container_node({.mount_points = std::move(mounts),
                            .name = std::string(name),
                            .script_path = script_path,
                            .weight = weight});
    }

    // The mounts of the two user-list nodes after the activated audiences.
    std::vector<cc::MountPoint> user_list_inputs(std::string_view audiences) const {
        // For example, with lookalike and retargeting on and matching not mounted by the policy,
        // the inputs are the audiences node, requested_audience.json, package, config,
        // persist_lookalike_audience_users and overlap_basic.
        std::vector<cc::MountPoint> inputs{mount(audiences), mount(REQUESTED_AUDIENCE), package_mount, config_mount};
        if (policy_.audience_lists_mount_matching) inputs.push_back(mount("ingest_matching"));
        if (enable_lookalike()) inputs.push_back(mount("persist_lookalike_audience_users"));
        if (enable_retargeting() || enable_exclusion_targeting()) inputs.push_back(mount("overlap_basic"));
        return inputs;
    }

    // Three computations are always added. Lookalike, insights, audiences and model evaluation
    // each add their own group on top of them.
    void add_computations() {
        constexpr Weight heavy = Weight::Heavy;
        constexpr Weight light = Weight::Light;
        add_computation("compute_relevant_users", heavy,
                        {mount("ingest_embeddings"), mount("ingest_segments"), package_mount, config_mount});
        add_computation("overlap_basic", heavy,
                        {mount("ingest_matching"), mount("ingest_audiences"), package_mount, config_mount});
        add_computation("compute_overlap_statistics", heavy, {mount("overlap_basic"), package_mount, config_mount});
        if (enable_lookalike()) {
            add_computation("prepare_training_data", heavy,
                            {mount("ingest_demographics"), mount("ingest_segments"), mount("ingest_embeddings"),
                             mount("compute_relevant_users"), mount("ingest_matching"), mount("overlap_basic"),
                             package_mount, config_mount});
            add_computation("score_users", light, {mount("prepare_training_data"), package_mount, config_mount});
            // The extra scorer exists only where the policy asks for it;
            // add_retrieve_model_quality_report checks the same policy field when it mounts it.
            if (policy_.score_users_for_model_evaluation) {
                add_computation("score_users_for_model_evaluation", light,
                                {mount("prepare_training_data"), package_mount, config_mount});
            }
            add_persist_lookalike_audience_users_node();
        }
        if (enable_insights()) {
            add_computation("compute_insights", heavy,
                            {mount("compute_relevant_users"), mount("overlap_basic"), mount("ingest_audiences"),
                             mount("ingest_matching"), mount("ingest_demographics"), mount("ingest_segments"),
                             package_mount, config_mount});
        }
        if (enable_audiences()) {
            add_computation("get_audiences_for_advertiser", light,
                            {mount(ACTIVATED_AUDIENCES), mount("compute_available_audiences"), config_mount});
            // The publisher's view runs view.py from /input/view.py instead of the default run.py.
            add_computation("get_audiences_for_publisher", light, {mount(ACTIVATED_AUDIENCES), config_mount}, "view.py",
                            "/input/view.py");
            add_computation("compute_available_audiences", light, available_audiences_inputs());

            // This is built by hand rather than through add_computation so that the
            // requested_audience.json parameter sits between its script node and its container.
            graph_.add_static_node("get_audience_user_list_script.py", resource("get_audience_user_list"));
            graph_.add_parameter(REQUESTED_AUDIENCE);
            std::vector<cc::MountPoint> mounts{mount("run.py", "get_audience_user_list_script.py")};
            std::ranges::move(user_list_inputs(ACTIVATED_AUDIENCES), std::back_inserter(mounts));
            add_container_node({.mount_points = std::move(mounts),
                                .name = "get_audience_user_list",
                                .script_path = "/input/run.py",
                                .weight = light});
            // The advertiser download exists only inside the audiences branch, so the policy gate,
            // the feature and an audience feature must all hold.
            if (enable_advertiser_audience_download()) add_get_audience_user_list_for_advertiser_node();
        }
        if (enable_model_performance_evaluation()) add_retrieve_model_quality_report();
    }

    // The order of the mounts depends on the policy. For example, with retargeting and lookalike
    // on, OverlapFirst gives overlap_basic, score_users, package, config, while ScoreFirst gives
    // score_users, package, config, overlap_basic. With any other setting, overlap_basic is not
    // mounted.
    std::vector<cc::MountPoint> available_audiences_inputs() const {
        const bool overlap = enable_retargeting() || enable_exclusion_targeting();
        std::vector<cc::MountPoint> available;
        if (policy_.available_audiences == AvailableAudiences::OverlapFirst && overlap) {
            available.push_back(mount("overlap_basic"));
        }
        if (enable_lookalike()) available.push_back(mount("score_users"));
        if (enable_exclusion_targeting()) available.push_back(mount("ingest_matching"));
        available.push_back(package_mount);
        available.push_back(config_mount);
        if (policy_.available_audiences == AvailableAudiences::ScoreFirst && overlap) {
            available.push_back(mount("overlap_basic"));
        }
        return available;
    }

    void add_persist_lookalike_audience_users_node() {
        add_computation("persist_lookalike_audience_users", Weight::Light,
                        {mount(ACTIVATED_AUDIENCES), mount("score_users"), package_mount, config_mount});
    }

    void add_retrieve_model_quality_report() {
        std::vector<cc::MountPoint> inputs{mount("score_users")};
        if (policy_.score_users_for_model_evaluation) inputs.push_back(mount("score_users_for_model_evaluation"));
        inputs.push_back(package_mount);
        inputs.push_back(config_mount);
        add_computation("retrieve_model_quality_report", Weight::Light, std::move(inputs));
    }

    // The parameter "requested_audience.json" is appended a second time here, equal to the first:
    // stored rooms carry both elements.
    void add_get_audience_user_list_for_advertiser_node() {
        graph_.add_static_node("get_audience_user_list_for_advertiser_script.py",
                        resource("get_audience_user_list_for_advertiser"));
        graph_.add_parameter(REQUESTED_AUDIENCE);
        std::vector<cc::MountPoint> mounts{mount("run.py", "get_audience_user_list_for_advertiser_script.py")};
        // Its inputs are those of get_audience_user_list, with get_audiences_for_advertiser in
        // place of activated_audiences.json.
        std::ranges::move(user_list_inputs("get_audiences_for_advertiser"), std::back_inserter(mounts));
        add_container_node({.mount_points = std::move(mounts),
                            .name = "get_audience_user_list_for_advertiser",
                            .script_path = "/input/run.py",
                            .weight = Weight::Light});
    }

    void add_debug_nodes() {
        // Four grants are added per container, each to all five roles. For example, 12 containers
        // give 48 grants for their _log and _timer_report nodes.
        const std::vector<std::string> names = container_names_;
        for (const std::string& name : names) graph_.add_debug_nodes(name);
        const RoleMask users = mask({ADVERTISER, PUBLISHER, OBSERVER, AGENCY, DATA_PARTNER});
        std::vector<Grant> grants;
        grants.reserve(names.size() * 4);
        for (const std::string& name : names) {
            grants.push_back({execute_compute(name + "_log"), users});
            grants.push_back({retrieve_compute_result(name + "_log"), users});
            grants.push_back({execute_compute(name + "_timer_report"), users});
            grants.push_back({retrieve_compute_result(name + "_timer_report"), users});
        }
        graph_.grant(grants);
    }

    // The publisher's four datasets.
    static void add_publisher_leaves(std::vector<Grant>& g) {
        // Only the publisher may create, read, update and delete the four publisher datasets.
        for (std::string_view leaf : {"matching", "segments", "demographics", "embeddings"}) {
            g.push_back({leaf_crud(leaf), mask({PUBLISHER})});
        }
    }

    std::vector<Grant> permission_table() const {
        // Early is chosen only by that policy value; every other value uses the grouped table.
        return policy_.permissions == PermissionTable::Early ? early_permission_table() : grouped_permission_table();
    }

    // The table of the four-role rooms: the advertiser owns "audiences" and its validation report,
    // the advertiser and the agency read the ingestion report, and every role may run and read the
    // model-quality report.
    std::vector<Grant> early_permission_table() const {
        // The early table knows four roles; no grant in it names DATA_PARTNER or SERVICE_ACCOUNT.
        const RoleMask all = mask({ADVERTISER, PUBLISHER, OBSERVER, AGENCY});
        const RoleMask advertiser = mask({ADVERTISER});
        const RoleMask publisher = mask({PUBLISHER});
        const RoleMask advertiser_agency = mask({ADVERTISER, AGENCY});
        const std::string report = validation::get_validation_report_id("audiences");
        std::vector<Grant> g{
            {{dr::RetrieveDataRoomPermission{}}, all},
            {{dr::RetrievePublishedDatasetsPermission{}}, all},
            {{dr::UpdateDataRoomStatusPermission{}}, mask({ADVERTISER, PUBLISHER, AGENCY})},
            {execute_compute("compute_overlap_statistics"), all},
            {retrieve_compute_result("compute_overlap_statistics"), all},
            {leaf_crud("audiences"), advertiser},
            {execute_compute(report), advertiser},
            {retrieve_compute_result(report), advertiser},
        };
        add_publisher_leaves(g);
        g.push_back({execute_compute("ingest_audiences_report"), advertiser_agency});
        g.push_back({retrieve_compute_result("ingest_audiences_report"), advertiser_agency});
        g.push_back({{dr::RetrieveAuditLogPermission{}}, all});
        // Only the publisher may run development computations in this table.
        g.push_back({{dr::ExecuteDevelopmentComputePermission{}}, publisher});
        if (enable_insights()) {
            g.push_back({execute_compute("compute_insights"), all});
            g.push_back({retrieve_compute_result("compute_insights"), all});
        }
        if (enable_audiences()) {
            g.push_back({execute_compute("get_audiences_for_publisher"), publisher});
            g.push_back({retrieve_compute_result("get_audiences_for_publisher"), publisher});
            g.push_back({leaf_crud(ACTIVATED_AUDIENCES), advertiser_agency});
            g.push_back({execute_compute("compute_available_audiences"), all});
            // Every role may run compute_available_audiences, but only the advertiser and the
            // agency may read its result.
            g.push_back({retrieve_compute_result("compute_available_audiences"), advertiser_agency});
            g.push_back({execute_compute("get_audiences_for_advertiser"), advertiser_agency});
            g.push_back({retrieve_compute_result("get_audiences_for_advertiser"), advertiser_agency});
            g.push_back({execute_compute("get_audience_user_list"), publisher});
            g.push_back({retrieve_compute_result("get_audience_user_list"), publisher});
        }
        if (enable_model_performance_evaluation()) {
            g.push_back({execute_compute("retrieve_model_quality_report"), all});
            g.push_back({retrieve_compute_result("retrieve_model_quality_report"), all});
        }
        return g;
    }

    // The grouped table adds DATA_PARTNER to the shared grants, and it moves ownership of the
    // audiences dataset and its reports to the data partner when that feature is enabled.
    std::vector<Grant> grouped_permission_table() const {
        const RoleMask all_users = mask({ADVERTISER, PUBLISHER, OBSERVER, AGENCY, DATA_PARTNER});
        const RoleMask publisher = mask({PUBLISHER});
        std::vector<Grant> g{
            {{dr::RetrieveDataRoomPermission{}}, all_users},
            {{dr::UpdateDataRoomStatusPermission{}}, mask({ADVERTISER, PUBLISHER, AGENCY})},
            {{dr::RetrievePublishedDatasetsPermission{}}, all_users},
            {execute_compute("compute_overlap_statistics"), all_users},
            {retrieve_compute_result("compute_overlap_statistics"), all_users},
        };
        add_publisher_leaves(g);
        g.push_back({{dr::RetrieveAuditLogPermission{}}, all_users});
        // Development computations open up to the advertiser and the agency only when the
        // advertiser download is on.
        g.push_back({{dr::ExecuteDevelopmentComputePermission{}},
                     enable_advertiser_audience_download() ? mask({ADVERTISER, PUBLISHER, AGENCY}) : publisher});
        // Either the data partner or the advertiser owns the audiences, never both. For example,
        // with ENABLE_DATA_PARTNER present but the policy's data_partner off, the advertiser owns
        // them.
        const RoleMask audience_owner = enable_data_partner() ? mask({DATA_PARTNER}) : mask({ADVERTISER});
        const std::string report = validation::get_validation_report_id("audiences");
        g.push_back({execute_compute("ingest_audiences_report"), audience_owner});
        g.push_back({retrieve_compute_result("ingest_audiences_report"), audience_owner});
        g.push_back({execute_compute(report), audience_owner});
        g.push_back({retrieve_compute_result(report), audience_owner});
        g.push_back({leaf_crud("audiences"), audience_owner});
        if (enable_insights()) {
            g.push_back({execute_compute("compute_insights"), all_users});
            // Every role may run compute_insights, but the data partner may not read its result.
            g.push_back({retrieve_compute_result("compute_insights"), mask({ADVERTISER, PUBLISHER, OBSERVER, AGENCY})});
        }
        if (enable_audiences()) {
            g.push_back({execute_compute("get_audiences_for_publisher"), publisher});
            g.push_back({retrieve_compute_result("get_audiences_for_publisher"), publisher});
            g.push_back({execute_compute("get_audience_user_list"), publisher});
            g.push_back({retrieve_compute_result("get_audience_user_list"), publisher});
            g.push_back({execute_compute("compute_available_audiences"), all_users});
            g.push_back({retrieve_compute_result("compute_available_audiences"), mask({ADVERTISER, AGENCY})});
            g.push_back({execute_compute("get_audiences_for_advertiser"), all_users});
            g.push_back({retrieve_compute_result("get_audiences_for_advertiser"), mask({ADVERTISER, OBSERVER, AGENCY})});
            g.push_back({leaf_crud(ACTIVATED_AUDIENCES), mask({ADVERTISER, AGENCY})});
            if (enable_advertiser_audience_download()) {
                g.push_back({execute_compute("get_audience_user_list_for_advertiser"), mask({ADVERTISER, AGENCY})});
                g.push_back(
                    {retrieve_compute_result("get_audience_user_list_for_advertiser"), mask({ADVERTISER, AGENCY})});
            }
        }
        // With AllRoles, every role may run the report and four roles may read it. Otherwise only
        // the service account may run and read it, and it also receives its own data-room and
        // published-dataset retrieval grants.
        if (enable_model_performance_evaluation() && policy_.model_quality == ModelQualityGrants::AllRoles) {
            g.push_back({execute_compute("retrieve_model_quality_report"), all_users});
            g.push_back({retrieve_compute_result("retrieve_model_quality_report"),
                         mask({ADVERTISER, PUBLISHER, OBSERVER, AGENCY})});
        } else if (enable_model_performance_evaluation()) {
            const RoleMask service = mask({SERVICE_ACCOUNT});
            g.push_back({execute_compute("retrieve_model_quality_report"), service});
            g.push_back({retrieve_compute_result("retrieve_model_quality_report"), service});
            g.push_back({{dr::RetrieveDataRoomPermission{}}, service});
            g.push_back({{dr::RetrievePublishedDatasetsPermission{}}, service});
        }
        return g;
    }

    const GraphPolicy& policy_;
    const records::MediaInsightsCompute<V>& compute_;
    const std::vector<std::string>& features_;
    Graph graph_;
    // Containers in the order add_container_node added them. The copy node ingest_audiences_report
    // is not among them.
    std::vector<std::string> container_names_;
};

}  // namespace

// Features are taken from the policy's rows in row order, each row kept when its switch is on for
// the request. An absent rate-limiting setting counts as on, an absent advertiser download as off,
// and Always rows are kept in every case.
template <unsigned V>
error::Result<records::Created<V>> GraphCode<V>::create(const GraphPolicy& policy, records::CreateMediaInsights<V> r) {
    const auto on = [&](Switch when) {
        switch (when) {
            case Switch::Lookalike: return r.enable_lookalike;
            case Switch::Insights: return r.enable_insights;
            case Switch::Retargeting: return r.enable_retargeting;
            case Switch::HideAbsoluteValues: return r.hide_absolute_values_from_insights;
            case Switch::RateLimiting: return r.enable_rate_limiting_on_publish_dataset.value_or(true);
            case Switch::ModelEvaluation: return r.model_evaluation.has_value();
            case Switch::DebugMode: return r.enable_debug_mode;
            case Switch::DataPartner: return r.enable_data_partner;
            case Switch::AdvertiserAudienceDownload: return r.enable_advertiser_audience_download.value_or(false);
            case Switch::ExclusionTargeting: return r.enable_exclusion_targeting;
            case Switch::Always: return true;
        }
        // Reached only for a switch value outside the listed cases, which then counts as off.
        return false;
    };
    std::vector<std::string> features;
    features.reserve(policy.features.size());
    for (const FeatureRow& row : policy.features) {
        if (on(row.when)) features.emplace_back(row.flag);
    }

    // An unsupported matching ID format fails create before any requirement is built.
    auto format_flag = RequirementFlag::from_matching_id_format(r.matching_id_format);
    if (!format_flag) return std::unexpected(std::move(format_flag.error()));
    // For example, a request with insights and lookalike gives all_of[MATCHING_DATA,
    // SEGMENTS_DATA, any_of[SEGMENTS_DATA, EMBEDDINGS_DATA], the format flag, the hashing flag].
    std::vector<RequirementOp> required{RequirementOp::has(dataset_flag("MATCHING_DATA"))};
    if (r.enable_insights) required.push_back(RequirementOp::has(dataset_flag("SEGMENTS_DATA")));
    if (r.enable_lookalike) {
        required.push_back(RequirementOp::any_of(
            {RequirementOp::has(dataset_flag("SEGMENTS_DATA")), RequirementOp::has(dataset_flag("EMBEDDINGS_DATA"))}));
    }
    required.push_back(RequirementOp::has(std::move(*format_flag)));
    required.push_back(RequirementOp::has(RequirementFlag::from_matching_id_hashing_algorithm(r.hash_matching_id_with)));
    models::feature::ConsumerRequirements consumes{
        .optional = {dataset_flag("DEMOGRAPHICS_DATA"), dataset_flag("EMBEDDINGS_DATA"), dataset_flag("SEGMENTS_DATA"),
                     supported_flag("MULTIPLE_MATCHING_ID")},
        .required = RequirementOp::all_of(std::move(required))};

    auto compute = media::records::compute_of<records::MediaInsightsCompute<V>>(r);
    return records::Created<V>{std::move(features), std::move(consumes), std::move(compute)};
}

// The consumer requirements are accepted but not used by the graph.
template <unsigned V>
error::Result<CompiledRoom> GraphCode<V>::compile(const GraphPolicy& policy, const records::MediaInsightsCompute<V>& compute,
                                                const std::vector<std::string>& features,
                                                const models::feature::ConsumerRequirements&) {
    Compiler<V> compiler(policy, compute, features);
    if (auto r = compiler.add_compute_nodes(); !r) return std::unexpected(std::move(r.error()));

    // The data-partner switch is taken from the compiler, so the policy gate applies here as well
    // as to the grants. data_partners points into compute, which outlives the finish_compiled_room
    // call.
    Participants participants = participants_of(compute);
    participants.data_partner_enabled = compiler.enable_data_partner();
    if (compute.data_partner_emails) participants.data_partners = &*compute.data_partner_emails;
    // The room is labelled with the family name and the compute version V.
    return finish_compiled_room(compiler.graph(), participants, compute_version("Media-insights", V), compute.id,
                                compute.name);
}

}  // namespace vob::media_insights::graph

// The graph's code of every compute version, compiled here: the build writes a line
// `template struct vob::media_insights::graph::GraphCode<N>;` for each version directory vN/
// (cmake/parts/36-media-insights.cmake).
#include "vob/media_insights/version_code.inc"
