// The payload of an `s3Sink` node: uploads another node's output to Amazon S3 or Google Cloud
// Storage through the platform's S3 sink worker.
#pragma once

#include <cstdint>
#include <string>

#include "vob/json/json.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::shared {

enum class S3Provider : std::uint8_t { Aws, Gcs };

constexpr auto describe(json::For<S3Provider>) {
    return json::enumeration("S3Provider", json::item(S3Provider::Aws, "Aws"),
                             json::item(S3Provider::Gcs, "Gcs"));
}

struct S3SinkComputationNode {
    std::string specification_id;
    std::string endpoint;
    std::string region;  // absent reads as empty; the compilers need one for Aws
    std::string credentials_dependency_id;
    std::string upload_dependency_id;
    S3Provider s3_provider = S3Provider::Aws;  // absent reads as Aws
    friend bool operator==(const S3SinkComputationNode&, const S3SinkComputationNode&) = default;
};

constexpr auto describe(json::For<S3SinkComputationNode>) {
    using T = S3SinkComputationNode;
    return json::record<T>("S3SinkComputationNode",
                           json::required("specificationId", &T::specification_id),
                           json::required("endpoint", &T::endpoint),
                           json::defaulted("region", &T::region),
                           json::required("credentialsDependencyId", &T::credentials_dependency_id),
                           json::required("uploadDependencyId", &T::upload_dependency_id),
                           json::defaulted("s3Provider", &T::s3_provider));
}

}  // namespace vob::data_science::shared

// Read and written by every node model; compiled once, in shared/records/computations.cpp.
VOB_JSON_EXTERN(vob::data_science::shared::S3SinkComputationNode);
