#include "vob/data_lab/statistics/config.hpp"

namespace vob::data_lab::statistics {

std::string write_config(const DataLabConfigV1& config) { return json::to_text(config); }
std::string write_config(const DataLabConfigV0& config) { return json::to_text(config); }

std::vector<proto::compute_container::MountPoint> validated_dataset_mount_points(std::span<const std::string> datasets) {
    std::vector<proto::compute_container::MountPoint> mounts;
    mounts.reserve(datasets.size());
    for (const std::string& dataset : datasets) mounts.push_back({dataset, dataset + "_validation"});
    return mounts;
}

namespace P {
proto::data_room::Permission execute_compute(std::string_view node) {
    return {proto::data_room::ExecuteComputePermission{std::string(node)}};
}
proto::data_room::Permission retrieve_compute_result(std::string_view node) {
    return {proto::data_room::RetrieveComputeResultPermission{std::string(node)}};
}
}  // namespace P

}  // namespace vob::data_lab::statistics
