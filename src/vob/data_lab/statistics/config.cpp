/*
 * Turns the two statistics-config shapes into compact JSON and lists one mount per validated
 * dataset. For example, "users" mounts at "users" from dependency "users_validation".
 */
#include "vob/data_lab/statistics/config.hpp"

namespace vob::data_lab::statistics {

std::string write_config(const DataLabConfigV1& config) { return json::to_text(config); }
std::string write_config(const DataLabConfigV0& config) { return json::to_text(config); }

std::vector<proto::compute_container::MountPoint> validated_dataset_mount_points(std::span<const std::string> datasets) {
    std::vector<proto::compute_container::MountPoint> mounts;
    mounts.reserve(datasets.size());
    // An empty span yields no mounts, and the order follows the input.
    for (const std::string& dataset : datasets) mounts.push_back({dataset, dataset + "_validation"});
    return mounts;
}

}  // namespace vob::data_lab::statistics
