/*
 * Compiles a version-V lookalike-media compute record into a data room. A Compiler gathers the
 * configuration elements: two attestation specifications, the dataset leaves with the audiences'
 * validation nodes, static script and config nodes, Python containers, one parameter and the
 * authentication method. Alongside them it builds one permission list per role. compile_compute
 * has the compiler add its nodes, checks the users' roles, then appends one user-permission
 * element per listed user carrying that role's list, and wraps all elements in a DataRoom. The
 * feature strings decide rate limiting, the debug log and timer nodes, the model-quality report,
 * audit-log retrieval and development computations.
 */
#include "vob/lookalike_media/v3/compute/graph.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>
#include <utility>

#include "vob/base/base64.hpp"
#include "vob/proto/debug.hpp"
#include "vob/proto/messages/attestation.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/resources/embedded.hpp"
#include "vob/validation/nodes.hpp"
#include "vob/validation/v2/validation.hpp"

namespace vob::lookalike_media::v3::compute {
namespace {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;
namespace res = resources;
using validation::Enclave;

// Feature strings matched whole by Compiler::has; a flag with different case or extra spaces
// counts as absent.
constexpr std::string_view ENABLE_AUDIT_LOG_RETRIEVAL = "ENABLE_AUDIT_LOG_RETRIEVAL";
constexpr std::string_view ENABLE_DEV_COMPUTATIONS = "ENABLE_DEV_COMPUTATIONS";
constexpr std::string_view ENABLE_RATE_LIMITING = "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET";
constexpr std::string_view ENABLE_MODEL_PERFORMANCE_EVALUATION = "ENABLE_MODEL_PERFORMANCE_EVALUATION";
constexpr std::string_view ENABLE_DEBUG_MODE = "ENABLE_DEBUG_MODE";

// Both the name of the node holding the config document and the path it is mounted at in every
// container that reads it.
constexpr std::string_view CONFIG = "lm_dcr_config.json";
// Node name of the package archive; package_mount mounts it at qj_media_dcr.tar.gz.
constexpr std::string_view PACKAGE = "qj_media_dcr";
constexpr std::string_view AUTHENTICATION_METHOD = "authentication_method";
constexpr std::string_view REQUESTED_AUDIENCE = "requested_audience.json";
constexpr std::string_view ACTIVATED_AUDIENCES = "activated_audiences.json";

// What a container asks of the worker's memory unless it runs without memory hints.
constexpr std::uint64_t MINIMUM_CONTAINER_MEMORY = 2147483648;  // 2 GiB
// Set alongside the memory minimum, and skipped with it, by add_container_node.
constexpr float CHUNK_CACHE_TO_MEMORY_RATIO = 1.0f;

// The nodes that get a log and a timer-report node in debug mode, in this order; the
// model-quality report node follows when it is present.
constexpr std::array<std::string_view, 13> debug_nodes{
    "compute_relevant_users", "prepare_training_data", "score_users",        "ingest_matching",
    "ingest_audiences",       "ingest_demographics",   "ingest_embeddings",  "ingest_segments",
    "overlap_basic",          "compute_audience_sizes", "consentless_overlap_insights",
    "modelled_audience_insights", "create_activated_audiences"};

// ----- permissions -------------------------------------------------------------------------------

enum Role : std::size_t { ADVERTISER, PUBLISHER, OBSERVER, AGENCY, ROLES };
using RoleMask = std::array<bool, ROLES>;

// Builds a mask with a true entry for each listed role; naming a role twice sets the same entry
// again.
constexpr RoleMask roles(std::initializer_list<Role> granted) {
    RoleMask mask{};
    for (Role role : granted) mask[role] = true;
    return mask;
}
constexpr RoleMask ALL_ROLES = roles({ADVERTISER, PUBLISHER, OBSERVER, AGENCY});

// Indexed by Role; compile_compute prefixes each user's address with its role's entry to form that
// user's element id.
constexpr std::array<std::string_view, ROLES> role_prefixes{"permission_advertiser_", "permission_publisher_",
                                                            "permission_observer_", "permission_agency_"};

// One permission and the roles it goes to; add_permissions copies the permission into each named
// role's list.
struct Grant {
    dr::Permission permission;
    RoleMask roles;
};

namespace P {
// Wrap a node or leaf name in the matching permission variant.
dr::Permission execute_compute(std::string_view node) { return {dr::ExecuteComputePermission{std::string(node)}}; }
dr::Permission retrieve_compute_result(std::string_view node) {
    return {dr::RetrieveComputeResultPermission{std::string(node)}};
}
dr::Permission leaf_crud(std::string_view leaf) { return {dr::LeafCrudPermission{std::string(leaf)}}; }
}  // namespace P

// Execute and retrieve on the log and timer-report nodes of `node`, for every role.
std::array<Grant, 4> debug_node_permissions(std::string_view node) {
    // For node "score_users" these are "score_users_log" and "score_users_timer_report", the names
    // add_container_log_node and add_timer_report_node give their nodes.
    const std::string log = std::string(node) + "_log";
    const std::string timer = std::string(node) + "_timer_report";
    return {Grant{P::execute_compute(log), ALL_ROLES}, Grant{P::retrieve_compute_result(log), ALL_ROLES},
            Grant{P::execute_compute(timer), ALL_ROLES}, Grant{P::retrieve_compute_result(timer), ALL_ROLES}};
}

// The rows every room has, in this order.
std::vector<Grant> base_permissions() {
    // Observers get only the rows granted to all roles, and retrieval of compute_audience_sizes
    // stays with advertiser and agency although every role may execute it.
    const RoleMask advertiser = roles({ADVERTISER});
    const RoleMask publisher = roles({PUBLISHER});
    const RoleMask advertiser_agency = roles({ADVERTISER, AGENCY});
    // Taken from the validation library rather than spelled here, so the grants follow that
    // library's naming of the audiences' report node.
    const std::string report = validation::get_validation_report_id("audiences");
    return {
        {{dr::RetrieveDataRoomPermission{}}, ALL_ROLES},
        {{dr::RetrievePublishedDatasetsPermission{}}, ALL_ROLES},
        {{dr::UpdateDataRoomStatusPermission{}}, roles({ADVERTISER, PUBLISHER, AGENCY})},
        {P::execute_compute("consentless_overlap_insights"), ALL_ROLES},
        {P::retrieve_compute_result("consentless_overlap_insights"), ALL_ROLES},
        {P::execute_compute("compute_audience_sizes"), ALL_ROLES},
        {P::retrieve_compute_result("compute_audience_sizes"), advertiser_agency},
        {P::execute_compute("modelled_audience_insights"), advertiser_agency},
        {P::retrieve_compute_result("modelled_audience_insights"), advertiser_agency},
        {P::execute_compute("view_activated_audiences"), advertiser_agency},
        {P::retrieve_compute_result("view_activated_audiences"), advertiser_agency},
        {P::execute_compute("modelled_audience_insights_view"), publisher},
        {P::retrieve_compute_result("modelled_audience_insights_view"), publisher},
        {P::execute_compute("get_lookalike_audience"), publisher},
        {P::retrieve_compute_result("get_lookalike_audience"), publisher},
        {P::execute_compute("view_published_activated_audiences"), publisher},
        {P::retrieve_compute_result("view_published_activated_audiences"), publisher},
        {P::leaf_crud(ACTIVATED_AUDIENCES), advertiser_agency},
        {P::leaf_crud("audiences"), advertiser},
        {P::execute_compute(report), advertiser},
        {P::retrieve_compute_result(report), advertiser},
        {P::leaf_crud("matching"), publisher},
        {P::leaf_crud("segments"), publisher},
        {P::leaf_crud("demographics"), publisher},
        {P::leaf_crud("embeddings"), publisher},
        {P::execute_compute("ingest_audiences_report"), advertiser_agency},
        {P::retrieve_compute_result("ingest_audiences_report"), advertiser_agency},
    };
}

// ----- nodes -------------------------------------------------------------------------------------

cc::MountPoint mount(std::string_view path_and_node) { return {std::string(path_and_node), std::string(path_and_node)}; }
// Mount path first, then the node whose output appears there; the one-argument form uses the same
// string for both.
cc::MountPoint mount(std::string_view path, std::string_view node) { return {std::string(path), std::string(node)}; }
cc::MountPoint package_mount() { return mount("qj_media_dcr.tar.gz", PACKAGE); }
cc::MountPoint config_mount() { return mount(CONFIG); }

// A container running `python3 <command>` on the Python enclave.
struct ContainerNode {
    // Nodes named here become dependencies through validation::mounted_nodes; extra_dependencies
    // adds nodes that are needed without being mounted.
    std::vector<cc::MountPoint> mount_points{};
    std::vector<std::string> extra_dependencies{};
    std::string name{};
    // A borrowed view; callers pass literals or parameters that outlive the add_container_node
    // call, which copies it into the image.
    std::string_view command{};
    // Defaults to false, so memory hints are on unless a caller turns them off.
    bool without_memory_hints = false;
};

// Accumulates the room's configuration elements and the four roles' permission lists;
// add_compute_nodes must run once before elements() and permissions() are read, as compile_compute
// does.
template <unsigned V>
class Compiler {
public:
    // Holds references to policy, compute and features, so all three must outlive the compiler.
    // The two ids are built before driver_ and python_ because members initialize in declaration
    // order and the enclaves take those ids; moving the string members below the enclaves would
    // read them unconstructed.
    Compiler(const ComputePolicy& policy, const records::LookalikeMediaDcrCompute<V>& compute,
             const std::vector<std::string>& features)
        : policy_(policy),
          compute_(compute),
          features_(features),
          driver_specification_id_("attestation_specification-" + compute.driver_enclave_specification.id),
          python_specification_id_("attestation_specification-" + compute.python_enclave_specification.id),
          driver_{driver_specification_id_, compute.driver_enclave_specification.worker_protocol},
          python_{python_specification_id_, compute.python_enclave_specification.worker_protocol} {}

    // Feature tests: an entry equal to the flag, byte for byte, anywhere in the list.
    bool has(std::string_view flag) const { return std::ranges::find(features_, flag) != features_.end(); }
    bool enable_audit_log_retrieval() const { return has(ENABLE_AUDIT_LOG_RETRIEVAL); }
    bool enable_model_performance_evaluation() const { return has(ENABLE_MODEL_PERFORMANCE_EVALUATION); }
    bool enable_dev_computations() const { return has(ENABLE_DEV_COMPUTATIONS); }
    bool enable_debug_mode() const { return has(ENABLE_DEBUG_MODE); }

    error::Result<void> add_compute_nodes() {
        // An undecodable attestation returns at once, leaving the elements added so far;
        // compile_compute then drops the compiler.
        if (auto r = add_attestation(driver_specification_id_, compute_.driver_enclave_specification); !r) return r;
        if (auto r = add_attestation(python_specification_id_, compute_.python_enclave_specification); !r) return r;

        // When hash_matching_id_with tests true the matching ids are validated as SHA-256 hex,
        // otherwise in the record's own matching_id_format.
        const auto config = advertiser_validation_config(
            compute_.hash_matching_id_with ? format_types::v0::FormatType::HashSha256Hex : compute_.matching_id_format);
        // Required, and rate-limited under the feature; its validation nodes follow, built from
        // the config above on the driver and Python enclaves.
        add_leaf("audiences", true, true);
        if (auto r = validation::v2::add_nodes_for_validation(elements_, "audiences", "audiences", config,
                                                              driver_specification_id_, driver_.protocol,
                                                              python_specification_id_, python_.protocol);
            !r) {
            return r;
        }
        // Matching and segments are required leaves, demographics and embeddings optional; all
        // four are rate-limited under the feature, while the activated-audiences leaf is only when
        // the policy also says so.
        add_leaf("matching", true, true);
        add_leaf("segments", true, true);
        add_leaf("demographics", false, true);
        add_leaf("embeddings", false, true);
        add_leaf(ACTIVATED_AUDIENCES, false, policy_.rate_limit_activated_audiences);

        // Only the audiences ingestion reads validated input; the other three mount their raw
        // leaves.
        add_ingestion_node("ingest_demographics", res::scripts_lookalike_media_compute_v1_ingest_demographics_py,
                           "demographics", false);
        add_ingestion_node("ingest_segments", res::scripts_lookalike_media_compute_v1_ingest_segments_py, "segments",
                           false);
        add_ingestion_node("ingest_embeddings", res::scripts_lookalike_media_compute_v1_ingest_embeddings_py,
                           "embeddings", false);
        add_ingestion_node("ingest_audiences", res::scripts_lookalike_media_compute_v1_ingest_audiences_py, "audiences",
                           true);
        // Follows the four ingestion nodes; it reads ingest_audiences' output, not the raw
        // audiences leaf.
        add_ingest_matching_node();
        add_report_node();

        // The package archive comes from the policy, while the config document is derived from the
        // compute record.
        add_static_node(PACKAGE, policy_.package_archive);
        add_static_node(CONFIG, config_document());
        add_computations();
        add_modelled_audience_insight_nodes();
        add_activated_audiences_nodes();
        // The model-quality node exists only under its feature; the debug loop and the grants
        // below test the same flag, so nodes and permissions agree.
        if (enable_model_performance_evaluation()) add_retrieve_model_quality_report();

        // Each observed node gains two copy nodes and four grants: 13 nodes give 26 nodes and 52
        // grants, 14 with the model-quality report give 28 and 56.
        if (enable_debug_mode()) {
            std::vector<std::string_view> observed(debug_nodes.begin(), debug_nodes.end());
            if (enable_model_performance_evaluation()) observed.push_back("retrieve_model_quality_report");
            std::vector<Grant> grants;
            grants.reserve(observed.size() * 4);
            for (std::string_view node : observed) {
                add_container_log_node(node);
                add_timer_report_node(node);
                std::ranges::move(debug_node_permissions(node), std::back_inserter(grants));
            }
            // Added before the base rows, so in every role's list the debug permissions come
            // first.
            add_permissions(std::move(grants));
        }
        add_permissions(base_permissions());
        if (enable_model_performance_evaluation()) {
            add_permissions({{P::execute_compute("retrieve_model_quality_report"), ALL_ROLES},
                             {P::retrieve_compute_result("retrieve_model_quality_report"), ALL_ROLES}});
        }
        // Audit-log retrieval goes to every role, development computations to publishers only.
        if (enable_audit_log_retrieval()) add_permissions({{{dr::RetrieveAuditLogPermission{}}, ALL_ROLES}});
        if (enable_dev_computations()) {
            add_permissions({{{dr::ExecuteDevelopmentComputePermission{}}, roles({PUBLISHER})}});
        }

        // Its element id is the one each user permission in compile_compute refers to; the PKI
        // policy holds the record's root certificate.
        dr::AuthenticationMethod method;
        method.qj_pki = dr::PkiPolicy{compute_.authentication_root_certificate_pem};
        elements_.push_back({std::string(AUTHENTICATION_METHOD), std::move(method)});
        return {};
    }

    // Non-const so compile_compute can append the user elements in place.
    std::vector<dr::ConfigurationElement>& elements() { return elements_; }
    const std::array<std::vector<dr::Permission>, ROLES>& permissions() const { return permissions_; }

private:
    // {"modelEvaluation":...,"enableDebugMode":...} of the computation (not of the features).
    std::string config_document() const {
        // The debug flag here is the record's, independent of the ENABLE_DEBUG_MODE feature that
        // adds debug nodes and logs; the two can differ.
        return json::to_text(records::LookalikeMediaDataRoomConfigV1{compute_.model_evaluation, compute_.enable_debug_mode});
    }

    // Two columns, matching_id in the chosen format and audience_type as a string, plus a default
    // table validation.
    static validation_config::ValidationConfig advertiser_validation_config(format_types::v0::FormatType format) {
        validation_config::v0::ValidationConfigV0 config;
        config.columns.push_back({"matching_id", format, false, std::nullopt, std::nullopt});
        config.columns.push_back({"audience_type", format_types::v0::FormatType::String, false, std::nullopt, std::nullopt});
        config.table = validation_config::v0::TableValidationV0{};
        return config;
    }

    // Base64 text to bytes, bytes to an attestation specification, stored as an element under id;
    // a base64 failure is reported with its message, a decoding failure converted to a compile
    // error.
    error::Result<void> add_attestation(const std::string& id, const records::EnclaveSpecificationV0& specification) {
        auto bytes = base::decode_base64(specification.attestation_proto_base64);
        if (!bytes) return error::fail("Failed to decode attestation specification: " + bytes.error().message());
        auto attestation = proto::attestation::decode_attestation_specification(*bytes);
        if (!attestation) return std::unexpected(attestation.error().to_compile_error());
        elements_.push_back({id, std::move(*attestation)});
        return {};
    }

    // Rate limiting needs both the caller's flag and the feature; the window length and the count
    // per window come from the compute record.
    void add_leaf(std::string_view name, bool is_required, bool rate_limited) {
        dr::ComputeNode node{.node_name = std::string(name), .node = dr::ComputeNodeLeaf{is_required}};
        if (rate_limited && has(ENABLE_RATE_LIMITING)) {
            node.rate_limiting = dr::RateLimitingConfig{dr::WindowRateLimitingConfig{
                compute_.rate_limit_publish_data_window_seconds, compute_.rate_limit_publish_data_num_per_window}};
        }
        elements_.push_back({std::string(name), std::move(node)});
    }

    // A required parameter node whose element id and node name are both name.
    void add_parameter(std::string_view name) {
        elements_.push_back(
            {std::string(name), dr::ComputeNode{.node_name = std::string(name), .node = dr::ComputeNodeParameter{true}}});
    }

    // Built for the driver enclave, unlike the containers, which run on the Python one.
    void add_static_node(std::string_view name, std::string_view content) {
        elements_.push_back(validation::static_content_node(name, content, driver_));
    }

    // Dependencies are the mounted nodes followed by the extras. Logs on success and on error
    // follow the debug feature. Unless the node opts out, it asks for the 2 GiB minimum and the
    // cache ratio.
    void add_container_node(ContainerNode node) {
        std::vector<std::string> dependencies = validation::mounted_nodes(node.mount_points);
        dependencies.insert(dependencies.end(), node.extra_dependencies.begin(), node.extra_dependencies.end());
        const bool logs = enable_debug_mode();
        cc::StaticImage image{.command = {"python3", std::string(node.command)},
                              .mount_points = std::move(node.mount_points),
                              .enable_logs_on_error = logs,
                              .enable_logs_on_success = logs};
        if (!node.without_memory_hints) {
            image.minimum_container_memory_size = MINIMUM_CONTAINER_MEMORY;
            image.extra_chunk_cache_size_to_available_memory_ratio = CHUNK_CACHE_TO_MEMORY_RATIO;
        }
        elements_.push_back(validation::container_node(node.name, std::move(image), std::move(dependencies), python_));
    }

    // A container copying files of `upstream` into its output: the command as given, logs kept
    // whatever the features, no memory hints.
    void add_copy_node(std::string name, std::vector<std::string> command, std::string_view upstream) {
        // Depends only on upstream, mounted at "upstream", so commands read /input/upstream/.
        elements_.push_back(validation::container_node(name,
                                                       cc::StaticImage{.command = std::move(command),
                                                                       .mount_points = {mount("upstream", upstream)},
                                                                       .enable_logs_on_error = true,
                                                                       .enable_logs_on_success = true},
                                                       {std::string(upstream)}, python_));
    }

    // For "ingest_demographics" with dataset "demographics": static node
    // "ingest_demographics_script" mounted as ingest.py, the "demographics" leaf mounted as
    // "demographics", then package and config. With validated set, as for audiences, the
    // "audiences" path mounts node "audiences_validation" and the node also depends on
    // "audiences_validation_check".
    void add_ingestion_node(std::string_view name, std::string_view script, std::string_view dataset, bool validated) {
        const std::string script_node = std::string(name) + "_script";
        add_static_node(script_node, script);
        ContainerNode node{.name = std::string(name), .command = "/input/ingest.py"};
        node.mount_points = {mount("ingest.py", script_node),
                             mount(dataset, validated ? std::string(dataset) + "_validation" : std::string(dataset)),
                             package_mount(), config_mount()};
        if (validated) node.extra_dependencies = {std::string(dataset) + "_validation_check"};
        add_container_node(std::move(node));
    }

    // Built by hand rather than by add_ingestion_node because it mounts two inputs, the ingested
    // audiences and the matching leaf.
    void add_ingest_matching_node() {
        add_static_node("ingest_matching_script", res::scripts_lookalike_media_compute_v1_ingest_matching_py);
        add_container_node({.mount_points = {mount("ingest.py", "ingest_matching_script"), mount("ingest_audiences"),
                                             mount("matching"), package_mount(), config_mount()},
                            .name = "ingest_matching",
                            .command = "/input/ingest.py"});
    }

    void add_report_node() {
        // Exposes ingest_audiences' report.json as its own result; this plain cp exits non-zero
        // when the report is missing, unlike the log and timer copies.
        add_copy_node("ingest_audiences_report", {"cp", "/input/upstream/report.json", "/output/report.json"},
                      "ingest_audiences");
    }

    void add_container_log_node(std::string_view node) {
        // The "|| :" and the discarded stderr make the command succeed when the upstream wrote no
        // container.log.
        add_copy_node(std::string(node) + "_log", {"sh", "-c", "cp /input/upstream/container.log /output/ 2> /dev/null || :"},
                      node);
    }

    void add_timer_report_node(std::string_view node) {
        add_copy_node(std::string(node) + "_timer_report",
                      {"sh", "-c", "cp /input/upstream/timer_report.csv /output/ 2> /dev/null || :"}, node);
    }

    // The static node "<name>_script.py", then the container running it with `inputs` mounted
    // after the script.
    void add_computation(std::string_view name, std::string_view script, std::vector<cc::MountPoint> inputs,
                         bool memory_hints, std::string_view script_mount = "run.py",
                         std::string_view command = "/input/run.py") {
        // For "score_users" the script node is "score_users_script.py"; ingestion scripts use
        // "_script" without the extension.
        const std::string script_node = std::string(name) + "_script.py";
        add_static_node(script_node, script);
        add_computation_container(name, script_node, std::move(inputs), memory_hints, script_mount, command);
    }

    void add_computation_container(std::string_view name, const std::string& script_node,
                                   std::vector<cc::MountPoint> inputs, bool memory_hints,
                                   std::string_view script_mount = "run.py", std::string_view command = "/input/run.py") {
        // The script mount goes first, then the inputs in the caller's order; reserve covers
        // exactly that count.
        std::vector<cc::MountPoint> mounts;
        mounts.reserve(inputs.size() + 1);
        mounts.push_back(mount(script_mount, script_node));
        std::ranges::move(inputs, std::back_inserter(mounts));
        add_container_node({.mount_points = std::move(mounts),
                            .name = std::string(name),
                            .command = command,
                            .without_memory_hints = !memory_hints});
    }

    // Containers that pass true keep the memory hints; score_users, create_activated_audiences and
    // get_lookalike_audience run without them.
    void add_computations() {
        add_computation("compute_relevant_users", res::scripts_lookalike_media_compute_v1_compute_relevant_users_py,
                        {mount("ingest_embeddings"), mount("ingest_segments"), package_mount(), config_mount()}, true);
        add_computation("overlap_basic", res::scripts_lookalike_media_compute_v1_overlap_basic_py,
                        {mount("ingest_matching"), mount("ingest_audiences"), mount("compute_relevant_users"),
                         package_mount(), config_mount()},
                        true);
        // Its script, like that of modelled_audience_insights, comes from the policy rather than
        // the embedded resources.
        add_computation("consentless_overlap_insights", policy_.consentless_overlap_insights_script,
                        {mount("compute_relevant_users"), mount("ingest_audiences"), mount("ingest_matching"),
                         mount("ingest_demographics"), mount("ingest_segments"), package_mount(), config_mount()},
                        true);
        add_computation("prepare_training_data", res::scripts_lookalike_media_compute_v1_prepare_training_data_py,
                        {mount("ingest_demographics"), mount("ingest_segments"), mount("ingest_embeddings"),
                         mount("compute_relevant_users"), mount("ingest_matching"), mount("overlap_basic"),
                         package_mount(), config_mount()},
                        true);
        add_computation("score_users", res::scripts_lookalike_media_compute_v1_score_users_py,
                        {mount("prepare_training_data"), package_mount(), config_mount()}, false);
        add_computation("create_activated_audiences", res::scripts_lookalike_media_compute_v1_create_activated_audiences_py,
                        {mount(ACTIVATED_AUDIENCES), mount("score_users"), package_mount(), config_mount()}, false);

        // The parameter stands between the script node and the container that reads it.
        const std::string script_node = "get_lookalike_audience_script.py";
        add_static_node(script_node, res::scripts_lookalike_media_compute_v1_get_lookalike_audience_py);
        // Mounted below at "requested_audience.json", the name the request table's
        // getLookalikeAudience row gives as its parameter.
        add_parameter(REQUESTED_AUDIENCE);
        add_computation_container("get_lookalike_audience", script_node,
                                  {mount(ACTIVATED_AUDIENCES), mount(REQUESTED_AUDIENCE),
                                   mount("create_activated_audiences"), package_mount(), config_mount()},
                                  false);
    }

    void add_modelled_audience_insight_nodes() {
        add_computation("modelled_audience_insights", policy_.modelled_audience_insights_script,
                        {mount("create_activated_audiences"), mount("ingest_segments"), mount("ingest_demographics"),
                         mount("compute_relevant_users"), package_mount(), config_mount()},
                        true);
        // Runs without memory hints and mounts no package.
        add_computation("modelled_audience_insights_view",
                        res::scripts_lookalike_media_compute_v1_modelled_audience_insights_view_py,
                        {mount("modelled_audience_insights"), mount(ACTIVATED_AUDIENCES), config_mount()}, false);
    }

    void add_activated_audiences_nodes() {
        add_computation("view_activated_audiences", res::scripts_lookalike_media_compute_v1_view_activated_audiences_py,
                        {mount(ACTIVATED_AUDIENCES), config_mount()}, false);
        // Mounts its script as view.py and runs /input/view.py instead of the run.py defaults.
        add_computation("view_published_activated_audiences",
                        res::scripts_lookalike_media_compute_v1_view_published_activated_audiences_py,
                        {mount(ACTIVATED_AUDIENCES), config_mount()}, false, "view.py", "/input/view.py");
        add_computation("compute_audience_sizes", res::scripts_lookalike_media_compute_v1_compute_audience_sizes_py,
                        {mount("score_users"), package_mount(), config_mount()}, false);
    }

    void add_retrieve_model_quality_report() {
        add_computation("retrieve_model_quality_report",
                        res::scripts_lookalike_media_compute_v1_retrieve_model_quality_report_py,
                        {mount("score_users"), package_mount(), config_mount()}, false);
    }

    // Appends each grant's permission to the list of every role its mask names.
    void add_permissions(std::vector<Grant> grants) {
        // Permissions are copied, so a grant to all roles appears four times; order within each
        // list follows the grants.
        for (Grant& grant : grants) {
            for (std::size_t role = 0; role < ROLES; ++role) {
                if (grant.roles[role]) permissions_[role].push_back(grant.permission);
            }
        }
    }

    // References, not copies: valid only while the caller's objects live.
    const ComputePolicy& policy_;
    const records::LookalikeMediaDcrCompute<V>& compute_;
    const std::vector<std::string>& features_;
    std::string driver_specification_id_;
    std::string python_specification_id_;
    Enclave driver_;
    Enclave python_;
    // Kept in the order of the add calls and of compile_compute's appends; nothing here reorders
    // or deduplicates them.
    std::vector<dr::ConfigurationElement> elements_;
    std::array<std::vector<dr::Permission>, ROLES> permissions_;
};

// ["a", "b"]: each entry quoted, with quotes, backslashes and control characters escaped.
std::string debug_list(const std::vector<std::string>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += ", ";
        proto::append_debug_quoted(out, list[i]);
    }
    out += ']';
    return out;
}

// The main users listed in their roles, and no user in two roles.
template <unsigned V>
error::Result<void> check_roles(const records::LookalikeMediaDcrCompute<V>& compute) {
    const auto listed = [](const std::vector<std::string>& list, const std::string& user) {
        return std::ranges::find(list, user) != list.end();
    };
    // The main advertiser must appear in the advertiser list and the main publisher in the
    // publisher list; the error names the user and shows the full list.
    if (!listed(compute.advertiser_emails, compute.main_advertiser_email)) {
        return error::fail("User " + compute.main_advertiser_email +
                           " is set as the main advertiser, however is not listed in the advertiser list " +
                           debug_list(compute.advertiser_emails));
    }
    if (!listed(compute.publisher_emails, compute.main_publisher_email)) {
        return error::fail("User " + compute.main_publisher_email +
                           " is set as the main publisher, however is not listed in the publisher list " +
                           debug_list(compute.publisher_emails));
    }
    // Ordered as the Role enum, so index i is the same role as in role_prefixes.
    const std::array<const std::vector<std::string>*, ROLES> lists{&compute.advertiser_emails, &compute.publisher_emails,
                                                                   &compute.observer_emails, &compute.agency_emails};
    // Sets drop repeats within one list, so a user listed twice in one role is no error here; only
    // a user in two roles is.
    std::array<std::set<std::string_view>, ROLES> sets;
    for (std::size_t i = 0; i < ROLES; ++i) sets[i] = {lists[i]->begin(), lists[i]->end()};
    // Checks the six role pairs in enum order and reports the first shared user, taken in sorted
    // order from the earlier role's set.
    for (std::size_t a = 0; a < ROLES; ++a) {
        for (std::size_t b = a + 1; b < ROLES; ++b) {
            for (std::string_view user : sets[a]) {
                if (sets[b].contains(user)) return error::fail("User " + std::string(user) + " cannot have multiple roles");
            }
        }
    }
    return {};
}

}  // namespace

template <unsigned V>
error::Result<dr::DataRoom> compile_compute(const ComputePolicy& policy, const records::LookalikeMediaDcrCompute<V>& compute,
                                            const std::vector<std::string>& features, const feature::Requirements&) {
    // Nodes are compiled before the roles are checked, so a bad attestation is reported ahead of a
    // role error.
    Compiler<V> compiler(policy, compute, features);
    if (auto r = compiler.add_compute_nodes(); !r) return std::unexpected(std::move(r.error()));
    if (auto r = check_roles(compute); !r) return std::unexpected(std::move(r.error()));

    auto& elements = compiler.elements();
    const auto& permissions = compiler.permissions();
    const std::array<const std::vector<std::string>*, ROLES> users{&compute.advertiser_emails, &compute.publisher_emails,
                                                                   &compute.observer_emails, &compute.agency_emails};
    // Users are added role by role in enum order; each element id is the role prefix followed by
    // the address, and each element carries a copy of that role's whole permission list.
    for (std::size_t role = 0; role < ROLES; ++role) {
        for (const std::string& user : *users[role]) {
            elements.push_back({std::string(role_prefixes[role]) + user,
                                dr::UserPermission{user, permissions[role], std::string(AUTHENTICATION_METHOD)}});
        }
    }
    // The record's name serves as both name and description.
    return dr::DataRoom{.id = compute.id,
                        .name = compute.name,
                        .description = compute.name,
                        .governance_protocol = dr::GovernanceProtocol{dr::AffectedDataOwnersApprovePolicy{}},
                        .initial_configuration = dr::DataRoomConfiguration{std::move(elements)}};
}

// Explicit instantiations for versions 1 to 3 only; a call with any other V has no definition to
// link against.
template error::Result<dr::DataRoom> compile_compute<1>(const ComputePolicy&, const records::LookalikeMediaDcrCompute<1>&,
                                                        const std::vector<std::string>&, const feature::Requirements&);
template error::Result<dr::DataRoom> compile_compute<2>(const ComputePolicy&, const records::LookalikeMediaDcrCompute<2>&,
                                                        const std::vector<std::string>&, const feature::Requirements&);
template error::Result<dr::DataRoom> compile_compute<3>(const ComputePolicy&, const records::LookalikeMediaDcrCompute<3>&,
                                                        const std::vector<std::string>&, const feature::Requirements&);

}  // namespace vob::lookalike_media::v3::compute
