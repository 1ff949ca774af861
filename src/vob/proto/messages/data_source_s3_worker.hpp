// Configuration of the S3 data-source worker: downloads one object of Amazon S3 or Google Cloud
// Storage into the room.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vob/proto/describe.hpp"
#include "vob/proto/messages/s3_sink_worker.hpp"

namespace vob::proto::data_source_s3 {

// The same numbering as the S3 sink worker's.
using S3Provider = compute_s3_sink::S3Provider;

struct S3Source {
    std::string bucket{};
    std::string region{};
    std::string object_key{};
    friend bool operator==(const S3Source&, const S3Source&) = default;
};

struct DataSourceS3WorkerConfiguration {
    std::optional<S3Source> source{};
    std::string credentials_dependency{};
    S3Provider s3_provider = S3Provider::Aws;
    friend bool operator==(const DataSourceS3WorkerConfiguration&, const DataSourceS3WorkerConfiguration&) = default;
};

// Length-delimited, ready to be a node's `config`.
std::string encode_data_source_s3_worker_configuration(const DataSourceS3WorkerConfiguration& configuration);

}  // namespace vob::proto::data_source_s3

namespace vob::proto {

template <> struct Describe<data_source_s3::S3Source> {
    using M = data_source_s3::S3Source;
    static constexpr std::string_view name = "S3Source";
    static constexpr auto fields = field_list(
        text(1, "bucket", &M::bucket),
        text(2, "region", &M::region),
        text(3, "object_key", &M::object_key));
};

template <> struct Describe<data_source_s3::DataSourceS3WorkerConfiguration> {
    using M = data_source_s3::DataSourceS3WorkerConfiguration;
    static constexpr std::string_view name = "DataSourceS3WorkerConfiguration";
    static constexpr auto fields = field_list(
        message(1, "source", &M::source),
        text(2, "credentials_dependency", &M::credentials_dependency),
        enumeration(3, "s3_provider", &M::s3_provider));
};

}  // namespace vob::proto
