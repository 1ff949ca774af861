/*
 * Builds the data room of one data lab compute version. Compiler<V> keeps references to the
 * policy, the compute and the provided requirements, its own feature set, and the media graph it
 * fills; compile() runs on a temporary and adds in order an optional Python environment, the
 * package resources, the attestations, a validated leaf per present dataset, the statistics
 * container and the authentication method. Permissions gathered along the way go to the publisher
 * at the end, after which any resource that was not embedded refuses the compile.
 */
#include "vob/data_lab/graph/graph.hpp"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "vob/data_lab/statistics/config.hpp"
#include "vob/media/graph.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/validation/media_schemas.hpp"
#include "vob/validation/nodes.hpp"
#include "vob/validation/python_env.hpp"

namespace vob::data_lab::graph {
namespace {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;
using models::feature::RequirementFlag;
using models::feature::RequirementFlagValue;
using media::graph::execute_compute;
using media::graph::retrieve_compute_result;
using models::validation_config::ValidationConfig;

constexpr std::string_view PYTHON_ENV = "__data_lab_python_env";
constexpr std::string_view PYTHON_ENV_REQUIREMENTS = "pydantic==2.9.2";
constexpr std::string_view PACKAGE = "qj_media_dcr";
constexpr std::string_view PACKAGE_API = "qj_media_dcr_api";
constexpr std::string_view STATISTICS = "publisher_data_statistics";
constexpr std::string_view STATISTICS_SCRIPT = "publisher_data_statistics_script";
constexpr std::string_view CONFIG = "data_lab_config";
// Feature names as creation.cpp's table writes them; has() looks them up in the data lab's feature
// set.
constexpr std::string_view FORCE_SPARK_VALIDATION = "FORCE_SPARK_VALIDATION";
constexpr std::string_view DROP_INVALID_ROWS = "DROP_INVALID_ROWS";

// The datasets a data lab may hold, in the order of the room.
enum Dataset : std::size_t { MATCHING, SEGMENTS, DEMOGRAPHICS, EMBEDDINGS, DATASETS };
// Leaf ids, one list per naming scheme; policy_.names picks the list and a Dataset indexes it.
constexpr std::array<std::string_view, DATASETS> media_names{"matching", "segments", "demographics", "embeddings"};
constexpr std::array<std::string_view, DATASETS> dataset_names{"dataset_users", "dataset_segments",
                                                               "dataset_demographics", "dataset_embeddings"};
// The flag that says a dataset is provided (the matching dataset always is).
constexpr std::array<std::string_view, DATASETS> dataset_flags{"", "SEGMENTS_DATA", "DEMOGRAPHICS_DATA",
                                                               "EMBEDDINGS_DATA"};

// Whether `provides` offers dataset `d`, in either list.
bool provided(const models::feature::Requirements& provides, Dataset d) {
    // Because of this early return the MATCHING entry of dataset_flags is never read.
    if (d == MATCHING) return true;
    const RequirementFlag flag{std::string(dataset_flags[d]),
                               models::feature::KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::dataset())};
    // A dataset flag counts in either list, under the dataset value that creation gives it.
    return provides.contains_optional(flag) || provides.contains_required(flag);
}

models::validation_config::v0::ColumnValidationV0 column(std::string name, models::format_types::v0::FormatType format,
                                                 bool allow_null) {
    models::validation_config::v0::ColumnValidationV0 c;
    c.name = std::move(name);
    c.format_type = format;
    c.allow_null = allow_null;
    return c;
}

// user_id STRING, matching_id; user ids unique and matching ids unique, each by itself.
ValidationConfig users_each_column_unique_config(models::format_types::v0::FormatType matching_id_format,
                                                 std::optional<models::format_types::v0::HashingAlgorithm> hashing) {
    using models::format_types::v0::FormatType;
    using models::validation_config::v0::ColumnTuple;
    models::validation_config::v0::ValidationConfigV0 config;
    config.columns.push_back(column("user_id", FormatType::String, false));
    // The validated format depends on whether a hashing algorithm is set, not on which one.
    config.columns.push_back(
        column("matching_id", media::graph::validated_matching_id_format(matching_id_format, hashing.has_value()), false));
    models::validation_config::v0::TableValidationV0 table;
    // Two one-column tuples, column 0 then column 1: each column must be unique alone, not only
    // the pair; the indices follow the push order above.
    table.uniqueness = models::validation_config::v0::UniquenessValidationRule{{ColumnTuple{{0}}, ColumnTuple{{1}}}};
    config.table = std::move(table);
    return config;
}

template <unsigned V>
class Compiler {
public:
    // The referenced policy, compute and provides must outlive the compiler; GraphCode::compile
    // builds and uses it within one expression.
    Compiler(const StatisticsPolicy& policy, const records::DataLabCompute<V>& compute, FeatureSet features,
             const models::feature::Requirements& provides)
        : policy_(policy),
          compute_(compute),
          features_(std::move(features)),
          provides_(provides),
          graph_(compute.driver_enclave_specification, compute.python_enclave_specification),
          driver_(graph_.driver()),
          python_(graph_.python()) {}

    // Callable only on an rvalue, as GraphCode::compile does on a temporary.
    error::Result<dr::DataRoom> compile() && {
        // Under the Environment policy the Python environment is created and then activated, both
        // before any node that runs in it.
        if (environment()) {
            auto env = validation::add_python_env_creation(PYTHON_ENV, graph_.elements(), PYTHON_ENV_REQUIREMENTS,
                                                           driver_.specification_id, driver_.protocol,
                                                           python_.specification_id, python_.protocol, std::nullopt,
                                                           std::nullopt);
            if (!env) return std::unexpected(std::move(env.error()));
            if (auto r = validation::add_python_env_activation(PYTHON_ENV, graph_.elements(), driver_.specification_id,
                                                               driver_.protocol);
                !r) {
                return std::unexpected(std::move(r.error()));
            }
        }
        // The package node exists under every policy but Script, the API package only under
        // Environment.
        if (policy_.statistics != Statistics::Script) add_resource_node(PACKAGE, policy_.package);
        if (environment()) add_resource_node(PACKAGE_API, policy_.package_api);
        if (auto r = add_common_nodes(); !r) return std::unexpected(std::move(r.error()));

        // Must follow add_common_nodes, whose gathered permissions the single publisher receives
        // here.
        graph_.add_users(media::graph::PUBLISHER, std::span(&compute_.publisher_email, 1), permissions_);
        // Fails if any resource was not embedded, naming this compute version.
        if (auto r = graph_.refuse_missing(media::graph::compute_version("Data-lab", V)); !r) {
            return std::unexpected(std::move(r.error()));
        }
        return graph_.data_room(compute_.id, compute_.name, dr::GovernanceProtocol{dr::StaticDataRoomPolicy{}});
    }

private:
    bool has(std::string_view feature) const { return features_.contains(feature); }
    bool environment() const { return policy_.statistics == Statistics::Environment; }

    std::string_view name(Dataset d) const {
        return policy_.names == DatasetNames::Media ? media_names[d] : dataset_names[d];
    }
    // With segments_always the segments dataset is present even when provides does not offer it.
    bool present(Dataset d) const { return (d == SEGMENTS && policy_.segments_always) || provided(provides_, d); }

    // The script of versions 0 to 2 reads the validated dataset's directory; the packages read
    // its Parquet file.
    std::string dataset_path(Dataset d) const {
        // The matching dataset under Media names is /input/matching under Script and
        // /input/matching/dataset.parquet otherwise.
        std::string path = "/input/" + std::string(name(d));
        if (policy_.statistics != Statistics::Script) path += "/dataset.parquet";
        return path;
    }

    // A static node holding the resource at `path`; the first resource that is not embedded is
    // remembered (its node then holds nothing) and refuses the compile at its end.
    void add_resource_node(std::string_view id, std::string_view path) {
        graph_.add_static_node(id, graph_.resource(policy_.resource(path), path));
    }

    void add_permissions(std::initializer_list<dr::Permission> permissions) {
        permissions_.insert(permissions_.end(), permissions);
    }
    void add_pair(std::string_view node) {
        // Grants both running a node and reading its result.
        add_permissions({execute_compute(node), retrieve_compute_result(node)});
    }

    // The rules of every present dataset, built before any dataset node is appended.
    error::Result<std::array<std::optional<ValidationConfig>, DATASETS>> dataset_configs() const {
        std::array<std::optional<ValidationConfig>, DATASETS> configs;
        // Only UsersKeys::Pair takes the shared matching rules; every other value makes user_id
        // and matching_id unique each by itself.
        configs[MATCHING] = policy_.users_keys == UsersKeys::Pair
                                ? validation::matching_validation_config(compute_.matching_id_format,
                                                                           compute_.matching_id_hashing_algorithm)
                                : users_each_column_unique_config(compute_.matching_id_format,
                                                                  compute_.matching_id_hashing_algorithm);
        if (present(SEGMENTS)) configs[SEGMENTS] = validation::segments_validation_config();
        if (present(DEMOGRAPHICS)) configs[DEMOGRAPHICS] = validation::demographics_validation_config();
        if (present(EMBEDDINGS)) {
            // Checked before the embeddings rules are built, so this failure adds no dataset node.
            if (compute_.num_embeddings > max_num_embeddings) {
                return error::fail("Cannot compile a data lab with " + std::to_string(compute_.num_embeddings) +
                                   " embedding columns (numEmbeddings): at most " +
                                   std::to_string(max_num_embeddings) + " are supported");
            }
            configs[EMBEDDINGS] = validation::embeddings_validation_config(compute_.num_embeddings, policy_.embeddings_scope);
        }
        return configs;
    }

    std::string config_json() const {
        const auto path_if = [&](Dataset d) -> std::optional<statistics::DataLabDatasetConfigV0> {
            // An absent dataset gets no path; how that is written depends on the config record
            // chosen below.
            if (!present(d)) return std::nullopt;
            return statistics::DataLabDatasetConfigV0{dataset_path(d)};
        };
        // AbsentDataset::LeftOut picks DataLabConfigV0 and every other value DataLabConfigV1,
        // filled with the same members.
        if (policy_.absent == AbsentDataset::LeftOut) {
            return statistics::write_config(statistics::DataLabConfigV0{.dataset_users = {dataset_path(MATCHING)},
                                                                        .dataset_segments = path_if(SEGMENTS),
                                                                        .dataset_demographics = path_if(DEMOGRAPHICS),
                                                                        .dataset_embeddings = path_if(EMBEDDINGS)});
        }
        return statistics::write_config(statistics::DataLabConfigV1{.dataset_users = {dataset_path(MATCHING)},
                                                                    .dataset_segments = path_if(SEGMENTS),
                                                                    .dataset_demographics = path_if(DEMOGRAPHICS),
                                                                    .dataset_embeddings = path_if(EMBEDDINGS)});
    }

    error::Result<void> add_common_nodes() {
        const bool force_spark = has(FORCE_SPARK_VALIDATION);
        const bool drop_invalid_rows = has(DROP_INVALID_ROWS);
        // Attestations go in before any dataset node; their failure is returned as is.
        if (auto r = graph_.add_attestations(); !r) return r;
        // Every config is built first, so the embeddings limit fails before any dataset leaf is
        // added.
        auto configs = dataset_configs();
        if (!configs) return std::unexpected(std::move(configs.error()));

        std::vector<std::string> validated;
        validated.reserve(DATASETS);
        // Datasets are visited in the Dataset order, matching always first; one without rules is
        // absent and skipped.
        for (std::size_t i = 0; i < DATASETS; ++i) {
            const auto d = static_cast<Dataset>(i);
            if (!(*configs)[d]) continue;
            const std::string id(name(d));
            graph_.add_leaf(id, true);
            // Dropping invalid rows is never asked for embeddings, whatever the feature says.
            if (auto r = policy_.validate(graph_.elements(), id, *(*configs)[d], driver_, python_, force_spark,
                                          d != EMBEDDINGS && drop_invalid_rows);
                !r) {
                return r;
            }
            validated.push_back(id);
            // Each dataset grants CRUD on its leaf and running it, then the pairs for its optional
            // environment report, validation check, validation report and, when the policy grants
            // logs, its validation log.
            add_permissions({media::graph::leaf_crud(id), execute_compute(id)});
            if (policy_.environment_report) add_pair(policy_.environment_report(id));
            add_pair(id + "_validation_check");
            add_pair(id + "_validation_report");
            if (policy_.log_grants) add_pair(id + "_validation_log");
        }

        // Added after the datasets; the config lists the path of each present dataset.
        add_resource_node(STATISTICS_SCRIPT, policy_.script);
        graph_.add_static_node(CONFIG, config_json());

        // The script and config are mounted under the file names the command expects; package
        // archives and each validated dataset follow.
        std::vector<cc::MountPoint> mounts{{"publisher_data_statistics.py", std::string(STATISTICS_SCRIPT)},
                                           {"datalab_config.json", std::string(CONFIG)}};
        if (policy_.statistics != Statistics::Script) mounts.push_back({"qj_media_dcr.tar.gz", std::string(PACKAGE)});
        if (environment()) mounts.push_back({"qj_media_dcr_api.tar.gz", std::string(PACKAGE_API)});
        for (auto& mount : statistics::validated_dataset_mount_points(validated)) mounts.push_back(std::move(mount));

        std::vector<std::string> command;
        std::vector<std::string> dependencies;
        // Under Environment the command runs inside the environment and depends on every mounted
        // node; otherwise python3 runs the script directly, depending on the config, the script,
        // the package only under Package, and each dataset's _validation and _validation_check
        // nodes.
        if (environment()) {
            command = validation::get_python_command(PYTHON_ENV, PYTHON_ENV, "publisher_data_statistics.py", mounts);
            dependencies = validation::mounted_nodes(mounts);
        } else {
            command = {"python3", "/input/publisher_data_statistics.py"};
            dependencies = {std::string(CONFIG), std::string(STATISTICS_SCRIPT)};
            if (policy_.statistics == Statistics::Package) dependencies.emplace_back(PACKAGE);
            for (const std::string& id : validated) dependencies.push_back(id + "_validation");
            for (const std::string& id : validated) dependencies.push_back(id + "_validation_check");
        }
        // Logs are kept both on error and on success.
        graph_.add_container_node(STATISTICS,
                                  cc::StaticImage{.command = std::move(command),
                                                  .mount_points = std::move(mounts),
                                                  .enable_logs_on_error = true,
                                                  .enable_logs_on_success = true},
                                  std::move(dependencies));

        // The statistics node, the environment report under Environment, and the room-wide status,
        // retrieval and audit-log permissions.
        add_pair(STATISTICS);
        if (environment()) add_pair(validation::get_env_report_id(PYTHON_ENV));
        add_permissions({{dr::UpdateDataRoomStatusPermission{}},
                         {dr::RetrieveDataRoomPermission{}},
                         {dr::RetrieveAuditLogPermission{}}});

        // The compute's root certificate becomes the room's authentication method.
        graph_.add_authentication_method(compute_.authentication_root_certificate_pem);
        return {};
    }

    // policy_, compute_ and provides_ refer to the caller's objects; the rest are owned.
    const StatisticsPolicy& policy_;
    const records::DataLabCompute<V>& compute_;
    FeatureSet features_;
    const models::feature::Requirements& provides_;
    // Declared before driver_ and python_, which the constructor initialises from it; reordering
    // these members would read graph_ before it is built.
    media::graph::Graph graph_;
    Enclave driver_;
    Enclave python_;
    std::vector<dr::Permission> permissions_;
};

}  // namespace

template <unsigned V>
error::Result<dr::DataRoom> GraphCode<V>::compile(const StatisticsPolicy& policy,
                                                  const records::DataLabCompute<V>& compute, FeatureSet features,
                                                  const models::feature::Requirements& provides) {
    // The compiler lives only for this expression, so its references to the arguments stay valid.
    return Compiler<V>(policy, compute, std::move(features), provides).compile();
}

}  // namespace vob::data_lab::graph

// The graph's code of every compute version, compiled here: the build writes a line
// `template struct vob::data_lab::graph::GraphCode<N>;` for each version directory vN/
// (cmake/parts/60-data-lab.cmake).
#include "vob/data_lab/version_code.inc"

// The enclave specification every version's compute definition holds: its JSON, compiled once.
VOB_JSON_INSTANTIATE(vob::data_lab::EnclaveSpecification);
