// The data lab of compute versions 13 to 15: each dataset the lab provides (matching always;
// segments, demographics and embeddings when provided) as a leaf validated in the enclave, and a
// statistics container that runs the bootstrap script over the validated datasets in the data
// lab's own Python environment, with the enclave-side package qj_media_dcr. The publisher gets
// one permission element holding every right on these nodes.
//
//   __data_lab_python_env_*       the Python environment (pydantic) of the statistics script
//   qj_media_dcr, qj_media_dcr_api static: the package archive and its API archive
//   attestation_specification-*   the driver and Python enclaves
//   D, D_validation...            per dataset D: the leaf and its validation nodes
//   publisher_data_statistics_script, data_lab_config, publisher_data_statistics
//   authentication_method, permission_publisher_<e-mail>
//
// The three versions differ only in data, held by a StatisticsPolicy: the validation generation
// and the package archive.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "vob/base/error.hpp"
#include "vob/data_lab/records.hpp"
#include "vob/models/feature.hpp"
#include "vob/models/validation_config.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/validation/package_validation.hpp"

namespace vob::data_lab {

// A data lab's features as a set: compilers only ask whether a flag is in it.
using FeatureSet = std::set<std::string, std::less<>>;

}  // namespace vob::data_lab

namespace vob::data_lab::graph {

struct StatisticsPolicy {
    validation::PackageValidationBuilder add_nodes_for_validation;  // for every dataset
    std::string_view package_archive;                               // the static node "qj_media_dcr"
};

// The most embedding columns a data lab compiles: the embeddings dataset is validated against
// one column rule per embedding, so the number bounds the size of the compiled room. Real
// embeddings have at most a few thousand dimensions.
inline constexpr std::uint64_t max_num_embeddings = 65536;

// user_id STRING, scope STRING, e0 ... e{n-1} FLOAT nullable; unique key (user_id, scope).
validation_config::ValidationConfig embeddings_validation_config(std::uint64_t num_embeddings);

// The DataRoom of a version 13 to 15 compute definition.
template <unsigned V>
error::Result<proto::data_room::DataRoom> compile(const StatisticsPolicy& policy, const records::DataLabCompute<V>& compute,
                                                  FeatureSet features, const feature::Requirements& provides);

extern template error::Result<proto::data_room::DataRoom> compile<13>(const StatisticsPolicy&,
                                                                      const records::DataLabCompute<13>&, FeatureSet,
                                                                      const feature::Requirements&);
extern template error::Result<proto::data_room::DataRoom> compile<14>(const StatisticsPolicy&,
                                                                      const records::DataLabCompute<14>&, FeatureSet,
                                                                      const feature::Requirements&);
extern template error::Result<proto::data_room::DataRoom> compile<15>(const StatisticsPolicy&,
                                                                      const records::DataLabCompute<15>&, FeatureSet,
                                                                      const feature::Requirements&);

// A compute version built on this graph.
template <unsigned N, const StatisticsPolicy& policy>
struct StatisticsVersion {
    static constexpr unsigned number = N;
    using Compute = records::DataLabCompute<N>;
    using Create = records::CreateDataLabCompute<N>;

    static error::Result<proto::data_room::DataRoom> compile(const Compute& compute, FeatureSet features,
                                                             const feature::Requirements& provides) {
        return graph::compile<N>(policy, compute, std::move(features), provides);
    }
};

}  // namespace vob::data_lab::graph
