// What every data-lab compiler gives its statistics container: the configuration file
// "datalab_config.json" naming the file of each validated dataset, the mounts of the validated
// datasets, and the two permissions on a compute node that the publisher receives.
//
// The statistics script reads "dataset_users" always and each other dataset only when its member
// is present and not null; from version 3 on all four members are always written.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_lab::statistics {

// One dataset's entry: the absolute path of its file inside the statistics container.
struct DataLabDatasetConfigV0 {
    std::string path;
    friend bool operator==(const DataLabDatasetConfigV0&, const DataLabDatasetConfigV0&) = default;
};

constexpr auto describe(json::For<DataLabDatasetConfigV0>) {
    using T = DataLabDatasetConfigV0;
    return json::record<T>("DataLabDatasetConfigV0", json::required("path", &T::path));
}

// The content of "datalab_config.json"; an absent dataset is written as null.
struct DataLabConfigV1 {
    DataLabDatasetConfigV0 dataset_users;
    std::optional<DataLabDatasetConfigV0> dataset_segments{};
    std::optional<DataLabDatasetConfigV0> dataset_demographics{};
    std::optional<DataLabDatasetConfigV0> dataset_embeddings{};
    friend bool operator==(const DataLabConfigV1&, const DataLabConfigV1&) = default;
};

constexpr auto describe(json::For<DataLabConfigV1>) {
    using T = DataLabConfigV1;
    return json::record<T>("DataLabConfigV1", json::required("dataset_users", &T::dataset_users),
                           json::optional("dataset_segments", &T::dataset_segments),
                           json::optional("dataset_demographics", &T::dataset_demographics),
                           json::optional("dataset_embeddings", &T::dataset_embeddings));
}

// The configuration of the statistics script of versions 0 to 2: a dataset the lab does not
// provide is left out rather than written as null.
struct DataLabConfigV0 {
    DataLabDatasetConfigV0 dataset_users;
    std::optional<DataLabDatasetConfigV0> dataset_segments{};
    std::optional<DataLabDatasetConfigV0> dataset_demographics{};
    std::optional<DataLabDatasetConfigV0> dataset_embeddings{};
    friend bool operator==(const DataLabConfigV0&, const DataLabConfigV0&) = default;
};

constexpr auto describe(json::For<DataLabConfigV0>) {
    using T = DataLabConfigV0;
    return json::record<T>("DataLabConfigV0", json::required("dataset_users", &T::dataset_users),
                           json::optional_omitted("dataset_segments", &T::dataset_segments),
                           json::optional_omitted("dataset_demographics", &T::dataset_demographics),
                           json::optional_omitted("dataset_embeddings", &T::dataset_embeddings));
}

// The compact JSON text of the configuration.
std::string write_config(const DataLabConfigV1& config);
std::string write_config(const DataLabConfigV0& config);

// For each dataset N, in order, the mount of its validated copy: path N, dependency
// N + "_validation".
std::vector<proto::compute_container::MountPoint> validated_dataset_mount_points(std::span<const std::string> datasets);

}  // namespace vob::data_lab::statistics
