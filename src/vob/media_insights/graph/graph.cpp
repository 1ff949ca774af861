#include "vob/media_insights/graph/graph.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "vob/base/base64.hpp"
#include "vob/proto/debug.hpp"
#include "vob/proto/messages/attestation.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/resources/resource.hpp"
#include "vob/validation/generations.hpp"
#include "vob/validation/nodes.hpp"

namespace vob::media_insights::graph {
namespace {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;
using feature::RequirementFlag;
using feature::RequirementFlagValue;
using feature::RequirementOp;
using validation::Enclave;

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

constexpr std::string_view CONFIG = "lm_dcr_config.json";
constexpr std::string_view PACKAGE = "qj_media_dcr";
constexpr std::string_view AUTHENTICATION_METHOD = "authentication_method";
constexpr std::string_view REQUESTED_AUDIENCE = "requested_audience.json";
constexpr std::string_view ACTIVATED_AUDIENCES = "activated_audiences.json";

// ----- creation ---------------------------------------------------------------------------------

RequirementFlag dataset_flag(std::string name) { return {std::move(name), feature::KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::dataset())}; }
RequirementFlag supported_flag(std::string name) {
    return {std::move(name), feature::KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::supported())};
}

// ----- compile ----------------------------------------------------------------------------------

enum Role : std::size_t { ADVERTISER, PUBLISHER, OBSERVER, AGENCY, DATA_PARTNER, SERVICE_ACCOUNT, ROLES };
using Roles = std::array<bool, ROLES>;

constexpr Roles roles(std::initializer_list<Role> granted) {
    Roles r{};
    for (Role role : granted) r[role] = true;
    return r;
}

constexpr std::array<std::string_view, ROLES> role_prefixes{
    "permission_advertiser_", "permission_publisher_", "permission_observer_",
    "permission_agency_",     "permission_data_partner_", "permission_kelvarion_"};

struct Grant {
    dr::Permission permission;
    Roles roles;
};

namespace P {
dr::Permission execute_compute(std::string_view node) { return {dr::ExecuteComputePermission{std::string(node)}}; }
dr::Permission retrieve_compute_result(std::string_view node) {
    return {dr::RetrieveComputeResultPermission{std::string(node)}};
}
dr::Permission leaf_crud(std::string_view node) { return {dr::LeafCrudPermission{std::string(node)}}; }
}  // namespace P

// Containers that ask for memory where the version gives memory hints, and those that never do.
enum class Weight : bool { Heavy, Light };

struct ContainerNode {
    std::vector<cc::MountPoint> mount_points{};
    std::vector<std::string> extra_dependencies{};
    std::string name{};
    std::string_view script_path{};
    Weight weight = Weight::Heavy;
};

constexpr std::uint64_t HINTED_MEMORY = 2147483648;  // 2 GiB
constexpr float HINTED_CHUNK_CACHE_RATIO = 1.0F;

cc::MountPoint mount(std::string_view path_and_node) { return {std::string(path_and_node), std::string(path_and_node)}; }
cc::MountPoint mount(std::string_view path, std::string_view node) { return {std::string(path), std::string(node)}; }
const cc::MountPoint package_mount{"qj_media_dcr.tar.gz", std::string(PACKAGE)};
const cc::MountPoint config_mount{std::string(CONFIG), std::string(CONFIG)};

template <unsigned V>
class Compiler {
public:
    Compiler(const GraphPolicy& policy, const records::MediaInsightsCompute<V>& compute,
             const std::vector<std::string>& features)
        : policy_(policy),
          compute_(compute),
          features_(features),
          driver_id_("attestation_specification-" + compute.driver_enclave_specification.id),
          python_id_("attestation_specification-" + compute.python_enclave_specification.id),
          driver_{driver_id_, compute.driver_enclave_specification.worker_protocol},
          python_{python_id_, compute.python_enclave_specification.worker_protocol} {}

    bool has(std::string_view feature) const { return std::ranges::find(features_, feature) != features_.end(); }
    bool enable_insights() const { return has(ENABLE_INSIGHTS); }
    bool enable_retargeting() const { return has(ENABLE_RETARGETING); }
    bool enable_lookalike() const { return has(ENABLE_LOOKALIKE); }
    // The switches a version does not know stay off whatever the room's features say.
    bool enable_data_partner() const { return policy_.data_partner && has(ENABLE_DATA_PARTNER); }
    bool enable_advertiser_audience_download() const {
        return policy_.advertiser_audience_download && has(ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD);
    }
    bool enable_exclusion_targeting() const { return policy_.exclusion_targeting && has(ENABLE_EXCLUSION_TARGETING); }
    bool enable_model_performance_evaluation() const {
        return has(ENABLE_MODEL_PERFORMANCE_EVALUATION) && enable_lookalike();
    }
    bool enable_audiences() const { return enable_lookalike() || enable_retargeting() || enable_exclusion_targeting(); }

    error::Result<void> add_compute_nodes() {
        add_static_node(CONFIG, config_document());
        add_static_node(PACKAGE, resource(PACKAGE));
        if (auto r = add_attestation(driver_id_, compute_.driver_enclave_specification.attestation_proto_base64); !r) return r;
        if (auto r = add_attestation(python_id_, compute_.python_enclave_specification.attestation_proto_base64); !r) return r;

        const auto config = advertiser_validation_config(
            compute_.hash_matching_id_with ? format_types::v0::FormatType::HashSha256Hex : compute_.matching_id_format);
        add_leaf("audiences", true, true);
        auto validated = policy_.validation == Validation::V2
                             ? validation::add_nodes_v2(elements_, "audiences", "audiences", config,
                                                                        driver_id_, driver_.protocol, python_id_,
                                                                        python_.protocol)
                             : validation::add_nodes_v6(elements_, "audiences", "audiences", config,
                                                                        driver_id_, driver_.protocol, python_id_,
                                                                        python_.protocol, true, false);
        if (!validated) return validated;
        add_leaf("matching", true, true);
        add_leaf("segments", false, true);
        add_leaf("demographics", false, true);
        add_leaf("embeddings", false, true);
        add_leaf(ACTIVATED_AUDIENCES, false, false);

        add_ingestion_node("ingest_demographics", "demographics", false);
        add_ingestion_node("ingest_segments", "segments", false);
        add_ingestion_node("ingest_embeddings", "embeddings", false);
        add_ingestion_node("ingest_audiences", "audiences", true);
        add_ingest_matching_node();
        add_report_node();

        add_computations();
        if (has(ENABLE_DEBUG_MODE)) add_debug_nodes();
        add_permissions(permission_table());

        dr::AuthenticationMethod method;
        method.qj_pki = dr::PkiPolicy{compute_.authentication_root_certificate_pem};
        elements_.push_back({std::string(AUTHENTICATION_METHOD), std::move(method)});
        return {};
    }

    std::vector<dr::ConfigurationElement>& elements() { return elements_; }
    // The first enclave resource the graph needed and the version does not embed.
    const std::optional<std::string>& missing_resource() const { return missing_; }
    const std::array<std::vector<dr::Permission>, ROLES>& permissions() const { return permissions_; }

private:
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
        for (std::size_t i = 0; i < policy_.configuration_switches && i < switches.size(); ++i) {
            flag(switches[i].first, switches[i].second);
        }
        w.raw('}');
        return out;
    }

    static validation_config::ValidationConfig advertiser_validation_config(format_types::v0::FormatType format) {
        validation_config::v0::ValidationConfigV0 config;
        config.columns.push_back({"matching_id", format, false, std::nullopt, std::nullopt});
        config.columns.push_back({"audience_type", format_types::v0::FormatType::String, false, std::nullopt, std::nullopt});
        config.table = validation_config::v0::TableValidationV0{};
        return config;
    }

    void add_static_node(std::string_view id, std::string_view content) {
        elements_.push_back(validation::static_content_node(id, content, driver_));
    }

    // The resource of `node` (the package or the script the node runs). A resource the version
    // does not embed is noted, and the compile refuses the room; the node is left empty meanwhile.
    std::string_view resource(std::string_view node) {
        std::optional<std::string_view> found = policy_.resource ? policy_.resource(node) : embedded_resource(node);
        if (found) return *found;
        if (!missing_) missing_ = std::string(policy_.resource_dir) + resource_file(node);
        return {};
    }

    std::optional<std::string_view> embedded_resource(std::string_view node) const {
        return resources::find(std::string(policy_.resource_dir) + resource_file(node));
    }

    static std::string resource_file(std::string_view node) {
        return node == PACKAGE ? std::string(PACKAGE) + ".tar.gz" : std::string(node) + ".py";
    }

    error::Result<void> add_attestation(const std::string& id, std::string_view base64) {
        auto bytes = base::decode_base64(base64);
        if (!bytes) return error::fail("Failed to decode attestation specification: " + bytes.error().message());
        auto attestation = proto::attestation::decode_attestation_specification(*bytes);
        if (!attestation) return std::unexpected(attestation.error().to_compile_error());
        elements_.push_back({id, std::move(*attestation)});
        return {};
    }

    void add_leaf(std::string_view name, bool is_required, bool rate_limited) {
        dr::ComputeNode node{.node_name = std::string(name), .node = dr::ComputeNodeLeaf{is_required}};
        if (rate_limited && has(ENABLE_RATE_LIMITING)) {
            node.rate_limiting = dr::RateLimitingConfig{dr::WindowRateLimitingConfig{
                compute_.rate_limit_publish_data_window_seconds, compute_.rate_limit_publish_data_num_per_window}};
        }
        elements_.push_back({std::string(name), std::move(node)});
    }

    void add_parameter(std::string_view name) {
        elements_.push_back(
            {std::string(name), dr::ComputeNode{.node_name = std::string(name), .node = dr::ComputeNodeParameter{true}}});
    }

    void add_container_node(ContainerNode node) {
        container_names_.push_back(node.name);
        std::vector<std::string> dependencies = validation::mounted_nodes(node.mount_points);
        dependencies.insert(dependencies.end(), node.extra_dependencies.begin(), node.extra_dependencies.end());
        const bool debug = has(ENABLE_DEBUG_MODE);
        cc::StaticImage image{.command = {"python3", std::string(node.script_path)},
                              .mount_points = std::move(node.mount_points),
                              .enable_logs_on_error = debug,
                              .enable_logs_on_success = debug};
        if (policy_.memory_hints && node.weight == Weight::Heavy) {
            image.minimum_container_memory_size = HINTED_MEMORY;
            image.extra_chunk_cache_size_to_available_memory_ratio = HINTED_CHUNK_CACHE_RATIO;
        }
        elements_.push_back(validation::container_node(node.name, std::move(image), std::move(dependencies), python_));
    }

    // A node that copies files of `upstream` into its output; logs kept whatever the features.
    void add_copy_node(std::string id, std::vector<std::string> command, std::string_view upstream) {
        elements_.push_back(validation::container_node(
            id,
            cc::StaticImage{.command = std::move(command),
                            .mount_points = {mount("upstream", upstream)},
                            .enable_logs_on_error = true,
                            .enable_logs_on_success = true},
            {std::string(upstream)}, python_));
    }

    void add_ingestion_node(std::string_view name, std::string_view input, bool validated) {
        const std::string script_node = std::string(name) + "_script";
        add_static_node(script_node, resource(name));
        ContainerNode node{.name = std::string(name), .script_path = "/input/ingest.py"};
        node.mount_points = {mount("ingest.py", script_node),
                             mount(input, validated ? std::string(input) + "_validation" : std::string(input)),
                             package_mount, config_mount};
        if (validated) node.extra_dependencies = {std::string(input) + "_validation_check"};
        add_container_node(std::move(node));
    }

    void add_ingest_matching_node() {
        add_static_node("ingest_matching_script", resource("ingest_matching"));
        add_container_node({.mount_points = {mount("ingest.py", "ingest_matching_script"), mount("ingest_audiences"),
                                             mount("matching"), package_mount, config_mount},
                            .name = "ingest_matching",
                            .script_path = "/input/ingest.py"});
    }

    void add_report_node() {
        add_copy_node("ingest_audiences_report", {"cp", "/input/upstream/report.json", "/output/report.json"},
                      "ingest_audiences");
    }

    // The static script node "<name>_script.py", then the container running it.
    void add_computation(std::string_view name, Weight weight, std::vector<cc::MountPoint> inputs,
                         std::string_view script_mount = "run.py", std::string_view script_path = "/input/run.py") {
        const std::string script_node = std::string(name) + "_script.py";
        add_static_node(script_node, resource(name));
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
        std::vector<cc::MountPoint> inputs{mount(audiences), mount(REQUESTED_AUDIENCE), package_mount, config_mount};
        if (policy_.audience_lists_mount_matching) inputs.push_back(mount("ingest_matching"));
        if (enable_lookalike()) inputs.push_back(mount("persist_lookalike_audience_users"));
        if (enable_retargeting() || enable_exclusion_targeting()) inputs.push_back(mount("overlap_basic"));
        return inputs;
    }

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
            add_computation("get_audiences_for_publisher", light, {mount(ACTIVATED_AUDIENCES), config_mount}, "view.py",
                            "/input/view.py");
            add_computation("compute_available_audiences", light, available_audiences_inputs());

            add_static_node("get_audience_user_list_script.py", resource("get_audience_user_list"));
            add_parameter(REQUESTED_AUDIENCE);
            std::vector<cc::MountPoint> mounts{mount("run.py", "get_audience_user_list_script.py")};
            std::ranges::move(user_list_inputs(ACTIVATED_AUDIENCES), std::back_inserter(mounts));
            add_container_node({.mount_points = std::move(mounts),
                                .name = "get_audience_user_list",
                                .script_path = "/input/run.py",
                                .weight = light});
            if (enable_advertiser_audience_download()) add_get_audience_user_list_for_advertiser_node();
        }
        if (enable_model_performance_evaluation()) add_retrieve_model_quality_report();
    }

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
        add_static_node("get_audience_user_list_for_advertiser_script.py",
                        resource("get_audience_user_list_for_advertiser"));
        add_parameter(REQUESTED_AUDIENCE);
        std::vector<cc::MountPoint> mounts{mount("run.py", "get_audience_user_list_for_advertiser_script.py")};
        std::ranges::move(user_list_inputs("get_audiences_for_advertiser"), std::back_inserter(mounts));
        add_container_node({.mount_points = std::move(mounts),
                            .name = "get_audience_user_list_for_advertiser",
                            .script_path = "/input/run.py",
                            .weight = Weight::Light});
    }

    void add_debug_nodes() {
        const std::vector<std::string> names = container_names_;
        for (const std::string& name : names) {
            add_copy_node(name + "_log", {"sh", "-c", "cp /input/upstream/container.log /output/ 2> /dev/null || :"}, name);
            add_copy_node(name + "_timer_report",
                          {"sh", "-c", "cp /input/upstream/timer_report.csv /output/ 2> /dev/null || :"}, name);
        }
        const Roles users = roles({ADVERTISER, PUBLISHER, OBSERVER, AGENCY, DATA_PARTNER});
        std::vector<Grant> grants;
        grants.reserve(names.size() * 4);
        for (const std::string& name : names) {
            grants.push_back({P::execute_compute(name + "_log"), users});
            grants.push_back({P::retrieve_compute_result(name + "_log"), users});
            grants.push_back({P::execute_compute(name + "_timer_report"), users});
            grants.push_back({P::retrieve_compute_result(name + "_timer_report"), users});
        }
        add_permissions(grants);
    }

    // The publisher's four datasets.
    static void add_publisher_leaves(std::vector<Grant>& g) {
        for (std::string_view leaf : {"matching", "segments", "demographics", "embeddings"}) {
            g.push_back({P::leaf_crud(leaf), roles({PUBLISHER})});
        }
    }

    std::vector<Grant> permission_table() const {
        return policy_.permissions == PermissionTable::Early ? early_permission_table() : grouped_permission_table();
    }

    // The table of the four-role rooms: the advertiser owns "audiences" and its validation report,
    // the advertiser and the agency read the ingestion report, and every role may run and read the
    // model-quality report.
    std::vector<Grant> early_permission_table() const {
        const Roles all = roles({ADVERTISER, PUBLISHER, OBSERVER, AGENCY});
        const Roles advertiser = roles({ADVERTISER});
        const Roles publisher = roles({PUBLISHER});
        const Roles advertiser_agency = roles({ADVERTISER, AGENCY});
        const std::string report = validation::get_validation_report_id("audiences");
        std::vector<Grant> g{
            {{dr::RetrieveDataRoomPermission{}}, all},
            {{dr::RetrievePublishedDatasetsPermission{}}, all},
            {{dr::UpdateDataRoomStatusPermission{}}, roles({ADVERTISER, PUBLISHER, AGENCY})},
            {P::execute_compute("compute_overlap_statistics"), all},
            {P::retrieve_compute_result("compute_overlap_statistics"), all},
            {P::leaf_crud("audiences"), advertiser},
            {P::execute_compute(report), advertiser},
            {P::retrieve_compute_result(report), advertiser},
        };
        add_publisher_leaves(g);
        g.push_back({P::execute_compute("ingest_audiences_report"), advertiser_agency});
        g.push_back({P::retrieve_compute_result("ingest_audiences_report"), advertiser_agency});
        g.push_back({{dr::RetrieveAuditLogPermission{}}, all});
        g.push_back({{dr::ExecuteDevelopmentComputePermission{}}, publisher});
        if (enable_insights()) {
            g.push_back({P::execute_compute("compute_insights"), all});
            g.push_back({P::retrieve_compute_result("compute_insights"), all});
        }
        if (enable_audiences()) {
            g.push_back({P::execute_compute("get_audiences_for_publisher"), publisher});
            g.push_back({P::retrieve_compute_result("get_audiences_for_publisher"), publisher});
            g.push_back({P::leaf_crud(ACTIVATED_AUDIENCES), advertiser_agency});
            g.push_back({P::execute_compute("compute_available_audiences"), all});
            g.push_back({P::retrieve_compute_result("compute_available_audiences"), advertiser_agency});
            g.push_back({P::execute_compute("get_audiences_for_advertiser"), advertiser_agency});
            g.push_back({P::retrieve_compute_result("get_audiences_for_advertiser"), advertiser_agency});
            g.push_back({P::execute_compute("get_audience_user_list"), publisher});
            g.push_back({P::retrieve_compute_result("get_audience_user_list"), publisher});
        }
        if (enable_model_performance_evaluation()) {
            g.push_back({P::execute_compute("retrieve_model_quality_report"), all});
            g.push_back({P::retrieve_compute_result("retrieve_model_quality_report"), all});
        }
        return g;
    }

    std::vector<Grant> grouped_permission_table() const {
        const Roles all_users = roles({ADVERTISER, PUBLISHER, OBSERVER, AGENCY, DATA_PARTNER});
        const Roles publisher = roles({PUBLISHER});
        std::vector<Grant> g{
            {{dr::RetrieveDataRoomPermission{}}, all_users},
            {{dr::UpdateDataRoomStatusPermission{}}, roles({ADVERTISER, PUBLISHER, AGENCY})},
            {{dr::RetrievePublishedDatasetsPermission{}}, all_users},
            {P::execute_compute("compute_overlap_statistics"), all_users},
            {P::retrieve_compute_result("compute_overlap_statistics"), all_users},
        };
        add_publisher_leaves(g);
        g.push_back({{dr::RetrieveAuditLogPermission{}}, all_users});
        g.push_back({{dr::ExecuteDevelopmentComputePermission{}},
                     enable_advertiser_audience_download() ? roles({ADVERTISER, PUBLISHER, AGENCY}) : publisher});
        const Roles audience_owner = enable_data_partner() ? roles({DATA_PARTNER}) : roles({ADVERTISER});
        const std::string report = validation::get_validation_report_id("audiences");
        g.push_back({P::execute_compute("ingest_audiences_report"), audience_owner});
        g.push_back({P::retrieve_compute_result("ingest_audiences_report"), audience_owner});
        g.push_back({P::execute_compute(report), audience_owner});
        g.push_back({P::retrieve_compute_result(report), audience_owner});
        g.push_back({P::leaf_crud("audiences"), audience_owner});
        if (enable_insights()) {
            g.push_back({P::execute_compute("compute_insights"), all_users});
            g.push_back({P::retrieve_compute_result("compute_insights"), roles({ADVERTISER, PUBLISHER, OBSERVER, AGENCY})});
        }
        if (enable_audiences()) {
            g.push_back({P::execute_compute("get_audiences_for_publisher"), publisher});
            g.push_back({P::retrieve_compute_result("get_audiences_for_publisher"), publisher});
            g.push_back({P::execute_compute("get_audience_user_list"), publisher});
            g.push_back({P::retrieve_compute_result("get_audience_user_list"), publisher});
            g.push_back({P::execute_compute("compute_available_audiences"), all_users});
            g.push_back({P::retrieve_compute_result("compute_available_audiences"), roles({ADVERTISER, AGENCY})});
            g.push_back({P::execute_compute("get_audiences_for_advertiser"), all_users});
            g.push_back({P::retrieve_compute_result("get_audiences_for_advertiser"), roles({ADVERTISER, OBSERVER, AGENCY})});
            g.push_back({P::leaf_crud(ACTIVATED_AUDIENCES), roles({ADVERTISER, AGENCY})});
            if (enable_advertiser_audience_download()) {
                g.push_back({P::execute_compute("get_audience_user_list_for_advertiser"), roles({ADVERTISER, AGENCY})});
                g.push_back(
                    {P::retrieve_compute_result("get_audience_user_list_for_advertiser"), roles({ADVERTISER, AGENCY})});
            }
        }
        if (enable_model_performance_evaluation() && policy_.model_quality == ModelQualityGrants::AllRoles) {
            g.push_back({P::execute_compute("retrieve_model_quality_report"), all_users});
            g.push_back({P::retrieve_compute_result("retrieve_model_quality_report"),
                         roles({ADVERTISER, PUBLISHER, OBSERVER, AGENCY})});
        } else if (enable_model_performance_evaluation()) {
            const Roles service = roles({SERVICE_ACCOUNT});
            g.push_back({P::execute_compute("retrieve_model_quality_report"), service});
            g.push_back({P::retrieve_compute_result("retrieve_model_quality_report"), service});
            g.push_back({{dr::RetrieveDataRoomPermission{}}, service});
            g.push_back({{dr::RetrievePublishedDatasetsPermission{}}, service});
        }
        return g;
    }

    void add_permissions(const std::vector<Grant>& grants) {
        for (const Grant& grant : grants) {
            for (std::size_t role = 0; role < ROLES; ++role) {
                if (grant.roles[role]) permissions_[role].push_back(grant.permission);
            }
        }
    }

    const GraphPolicy& policy_;
    const records::MediaInsightsCompute<V>& compute_;
    const std::vector<std::string>& features_;
    std::string driver_id_;
    std::string python_id_;
    Enclave driver_;
    Enclave python_;
    std::vector<dr::ConfigurationElement> elements_;
    std::array<std::vector<dr::Permission>, ROLES> permissions_;
    std::vector<std::string> container_names_;
    std::optional<std::string> missing_;
};

}  // namespace

std::string_view script_of(std::string_view node) {
    if (std::ranges::find(script_nodes, node) == script_nodes.end()) return {};
    return resources::get(std::string("scripts/media_insights/v5/").append(node).append(".py"));
}

namespace {
std::optional<std::string_view> spark_resource(std::string_view node, std::string_view archive) {
    const std::string_view found = node == PACKAGE ? archive : script_of(node);
    if (found.empty()) return std::nullopt;
    return found;
}
}  // namespace

std::optional<std::string_view> resource_v4(std::string_view node) {
    return spark_resource(node, resources::get("scripts/media_insights/v4/qj_media_dcr.tar.gz"));
}
std::optional<std::string_view> resource_v5(std::string_view node) {
    return spark_resource(node, resources::get("scripts/media_insights/v5/qj_media_dcr.tar.gz"));
}

template <unsigned V>
error::Result<records::Created<V>> create(const GraphPolicy& policy, records::CreateMediaInsights<V> r) {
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
        return false;
    };
    std::vector<std::string> features;
    features.reserve(policy.features.size());
    for (const FeatureRow& row : policy.features) {
        if (on(row.when)) features.emplace_back(row.flag);
    }

    auto format_flag = RequirementFlag::from_matching_id_format(r.matching_id_format);
    if (!format_flag) return std::unexpected(std::move(format_flag.error()));
    std::vector<RequirementOp> required{RequirementOp::has(dataset_flag("MATCHING_DATA"))};
    if (r.enable_insights) required.push_back(RequirementOp::has(dataset_flag("SEGMENTS_DATA")));
    if (r.enable_lookalike) {
        required.push_back(RequirementOp::any_of(
            {RequirementOp::has(dataset_flag("SEGMENTS_DATA")), RequirementOp::has(dataset_flag("EMBEDDINGS_DATA"))}));
    }
    required.push_back(RequirementOp::has(std::move(*format_flag)));
    required.push_back(RequirementOp::has(RequirementFlag::from_matching_id_hashing_algorithm(r.hash_matching_id_with)));
    feature::ConsumerRequirements consumes{
        .optional = {dataset_flag("DEMOGRAPHICS_DATA"), dataset_flag("EMBEDDINGS_DATA"), dataset_flag("SEGMENTS_DATA"),
                     supported_flag("MULTIPLE_MATCHING_ID")},
        .required = RequirementOp::all_of(std::move(required))};

    records::MediaInsightsCompute<V> compute{
        std::move(r.id),
        std::move(r.name),
        std::move(r.main_publisher_email),
        std::move(r.main_advertiser_email),
        std::move(r.publisher_emails),
        std::move(r.advertiser_emails),
        std::move(r.observer_emails),
        std::move(r.agency_emails),
        std::move(r.data_partner_emails),
        r.matching_id_format,
        r.hash_matching_id_with,
        std::move(r.model_evaluation),
        std::move(r.authentication_root_certificate_pem),
        std::move(r.driver_enclave_specification),
        std::move(r.python_enclave_specification),
        r.rate_limit_publish_data_window_seconds.value_or(records::default_rate_limit_window_seconds),
        r.rate_limit_publish_data_num_per_window.value_or(records::default_rate_limit_num_per_window)};
    return records::Created<V>{std::move(features), std::move(consumes), std::move(compute)};
}

template <unsigned V>
error::Result<dr::DataRoom> compile(const GraphPolicy& policy, const records::MediaInsightsCompute<V>& compute,
                                    const std::vector<std::string>& features, const feature::ConsumerRequirements&) {
    Compiler<V> compiler(policy, compute, features);
    if (auto r = compiler.add_compute_nodes(); !r) return std::unexpected(std::move(r.error()));

    const auto listed = [](const std::vector<std::string>& list, const std::string& user) {
        return std::ranges::find(list, user) != list.end();
    };
    if (!listed(compute.advertiser_emails, compute.main_advertiser_email)) {
        return error::fail("User " + compute.main_advertiser_email +
                           " is set as the main advertiser, however is not listed in the advertiser list " +
                           proto::debug_list(compute.advertiser_emails));
    }
    if (!listed(compute.publisher_emails, compute.main_publisher_email)) {
        return error::fail("User " + compute.main_publisher_email +
                           " is set as the main publisher, however is not listed in the publisher list " +
                           proto::debug_list(compute.publisher_emails));
    }
    const std::array<const std::vector<std::string>*, 4> lists{&compute.advertiser_emails, &compute.publisher_emails,
                                                               &compute.observer_emails, &compute.agency_emails};
    std::array<std::set<std::string_view>, 4> sets;
    for (std::size_t i = 0; i < 4; ++i) sets[i] = {lists[i]->begin(), lists[i]->end()};
    for (std::size_t a = 0; a < 4; ++a) {
        for (std::size_t b = a + 1; b < 4; ++b) {
            for (std::string_view user : sets[a]) {
                if (sets[b].contains(user)) return error::fail("User " + std::string(user) + " cannot have multiple roles");
            }
        }
    }

    auto& elements = compiler.elements();
    const auto& permissions = compiler.permissions();
    const auto add_users = [&](std::size_t role, const std::vector<std::string>& users) {
        for (const std::string& user : users) {
            elements.push_back({std::string(role_prefixes[role]) + user,
                                dr::UserPermission{user, permissions[role], std::string(AUTHENTICATION_METHOD)}});
        }
    };
    for (std::size_t role = 0; role < 4; ++role) add_users(role, *lists[role]);
    if (compiler.enable_data_partner()) {
        if (!compute.data_partner_emails) return error::fail("Data partner emails not provided");
        add_users(DATA_PARTNER, *compute.data_partner_emails);
    }
    if (!permissions[SERVICE_ACCOUNT].empty()) add_users(SERVICE_ACCOUNT, {std::string(service_account_email)});
    if (const auto& missing = compiler.missing_resource()) {
        return error::fail("Media-insights compute version v" + std::to_string(V) +
                           " cannot be compiled yet: its enclave resource " + *missing + " is not embedded");
    }

    return dr::DataRoom{.id = compute.id,
                        .name = compute.name,
                        .description = compute.name,
                        .governance_protocol = dr::GovernanceProtocol{dr::AffectedDataOwnersApprovePolicy{}},
                        .initial_configuration = dr::DataRoomConfiguration{std::move(elements)}};
}

#define VOB_MEDIA_INSIGHTS_GRAPH_VERSION(N)                                                                        \
    template error::Result<records::Created<N>> create<N>(const GraphPolicy&, records::CreateMediaInsights<N>);      \
    template error::Result<dr::DataRoom> compile<N>(const GraphPolicy&, const records::MediaInsightsCompute<N>&,     \
                                                    const std::vector<std::string>&,                                 \
                                                    const feature::ConsumerRequirements&);
VOB_MEDIA_INSIGHTS_GRAPH_VERSION(0)
VOB_MEDIA_INSIGHTS_GRAPH_VERSION(1)
VOB_MEDIA_INSIGHTS_GRAPH_VERSION(2)
VOB_MEDIA_INSIGHTS_GRAPH_VERSION(3)
VOB_MEDIA_INSIGHTS_GRAPH_VERSION(4)
VOB_MEDIA_INSIGHTS_GRAPH_VERSION(5)
#undef VOB_MEDIA_INSIGHTS_GRAPH_VERSION

}  // namespace vob::media_insights::graph
