// The data lab of every compute version: each dataset the lab provides as a leaf validated in
// the enclave, and a statistics container that runs the version's statistics code over the
// validated datasets. The publisher gets one permission element holding every right on these
// nodes. Elements, in order:
//
//   __data_lab_python_env_*       versions 13 and later: the statistics script's Python environment
//   qj_media_dcr                  versions 3 and later: static, the statistics package archive
//   qj_media_dcr_api              versions 13 and later: static, its API archive
//   attestation_specification-*   the driver and Python enclaves
//   D, D_validation...            per dataset D: the leaf and its validation nodes
//   publisher_data_statistics_script, data_lab_config, publisher_data_statistics
//   authentication_method, permission_publisher_<e-mail>
//
// The versions differ only in data, held by a StatisticsPolicy (one per version): the dataset
// names, whether segments are always there, the unique keys of the users dataset, the
// validation generation, the rights per dataset, how the statistics code is carried, the form
// of the configuration file and the enclave resources.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <optional>

#include "vob/base/error.hpp"
#include "vob/data_lab/records.hpp"
#include "vob/models/feature.hpp"
#include "vob/models/validation_config.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/resources/resource.hpp"
#include "vob/validation/media_schemas.hpp"
#include "vob/validation/nodes.hpp"
#include "vob/validation/package_validation.hpp"

namespace vob::data_lab {

// A data lab's features as a set: compilers only ask whether a flag is in it.
using FeatureSet = std::set<std::string, std::less<>>;

}  // namespace vob::data_lab

namespace vob::data_lab::graph {

// How the statistics code is carried:
//   Script       versions 0 to 2: one script reading the validated dataset directories
//   Package      versions 3 to 12: a bootstrap script and the package archive, the archive first
//                in the room; the container also depends on each dataset's validation check
//   Environment  versions 13 and later: the package and its API archive, run in the data lab's own
//                Python environment, whose report the publisher may read
enum class Statistics : std::uint8_t { Script, Package, Environment };

// The names of the dataset nodes: "dataset_users", "dataset_segments", ... (versions 0 to 6) or
// "matching", "segments", ... (versions 7 and later).
enum class DatasetNames : std::uint8_t { Dataset, Media };

// The unique keys of the users dataset: user ids and matching ids each unique (version 0), or
// the pair unique.
enum class UsersKeys : std::uint8_t { EachColumn, Pair };

// The schema of the embeddings dataset: the "scope" column nullable (versions 0 to 12) or not.
using validation::EmbeddingsScope;

// How datalab_config.json writes a dataset the lab does not provide: left out (versions 0 to 2)
// or null.
enum class AbsentDataset : std::uint8_t { LeftOut, Null };

using validation::Elements;
using validation::Enclave;

// One dataset's validation nodes: the list, the dataset's id, its rules, the static and Python
// enclaves, force-Spark and drop-invalid-rows (a generation that takes no such option drops it).
using DatasetValidation = error::Result<void> (*)(Elements&, std::string_view dataset,
                                                  const models::validation_config::ValidationConfig&, Enclave driver,
                                                  Enclave python, bool force_spark, bool drop_invalid_rows);

// The validation of generation `builder` (one of validation::vN::add_nodes_for_validation),
// writing the validated dataset as Parquet where the generation can.
template <const auto& builder>
error::Result<void> validate_with(Elements& elements, std::string_view dataset,
                                  const models::validation_config::ValidationConfig& config, Enclave driver, Enclave python,
                                  bool force_spark, bool drop_invalid_rows) {
    return builder(elements, {.leaf_id = dataset, .input_node_id = dataset, .config = config, .static_enclave = driver,
                              .python_enclave = python,
                              .switches = {.write_parquet = true, .force_spark = force_spark,
                                           .drop_invalid_rows = drop_invalid_rows}});
}

// The report node of the validation environment of `dataset`, whose two rights the publisher
// gets with the dataset's; none where the generation builds no environment.
using EnvironmentReport = std::string (*)(std::string_view dataset);

// The report of the environment that every dataset's validation shares (generations 9 and later).
inline std::string shared_environment_report(std::string_view) { return validation::get_validation_env_report_id(); }

struct StatisticsPolicy {
    DatasetValidation validate = nullptr;
    EnvironmentReport environment_report = nullptr;
    Statistics statistics = Statistics::Environment;
    DatasetNames names = DatasetNames::Media;
    bool segments_always = false;      // versions 0 and 1 hold the segments dataset whatever is provided
    UsersKeys users_keys = UsersKeys::Pair;
    EmbeddingsScope embeddings_scope = EmbeddingsScope::Required;
    bool log_grants = true;            // the rights on D_validation_log (versions 3 and later)
    AbsentDataset absent = AbsentDataset::Null;
    // The enclave resources, as paths below resources/: the statistics script and, from version
    // 3 on, the package archive (and from version 13 on its API archive).
    std::string_view script{};
    std::string_view package{};
    std::string_view package_api{};
    resources::ResourceLookup resource = resources::find;
};

// The most embedding columns a data lab compiles: the embeddings dataset is validated against
// one column rule per embedding, so the number bounds the size of the compiled room. Real
// embeddings have at most a few thousand dimensions.
inline constexpr std::uint64_t max_num_embeddings = 65536;

// The code of compute version V on the graph: the DataRoom of a compute definition. A version
// whose enclave resources are not all embedded is refused after every other check, naming the
// first missing one. Defined in graph.cpp only, and compiled there for every version (the build
// writes the instantiations from the version directories: cmake/parts/60-data-lab.cmake).
template <unsigned V>
struct GraphCode {
    static error::Result<proto::data_room::DataRoom> compile(const StatisticsPolicy& policy,
                                                             const records::DataLabCompute<V>& compute,
                                                             FeatureSet features, const models::feature::Requirements& provides);
};

// A compute version built on this graph.
template <unsigned N, const StatisticsPolicy& policy>
struct StatisticsVersion {
    static constexpr unsigned number = N;
    using Compute = records::DataLabCompute<N>;
    using Create = records::CreateDataLabCompute<N>;

    static error::Result<proto::data_room::DataRoom> compile(const Compute& compute, FeatureSet features,
                                                             const models::feature::Requirements& provides) {
        return GraphCode<N>::compile(policy, compute, std::move(features), provides);
    }
};

}  // namespace vob::data_lab::graph
