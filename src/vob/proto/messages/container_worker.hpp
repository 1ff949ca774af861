// Configuration of the container worker: the `config` of every container node.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vob/proto/describe.hpp"

namespace vob::proto::compute_container {

// Written as two text fields, path as 1 and dependency as 2; the struct places no rule on either
// string, and equality compares both.
struct MountPoint {
    std::string path{};
    std::string dependency{};
    friend bool operator==(const MountPoint&, const MountPoint&) = default;
};

// What network access a container gets through the enclave's proxy: the first choice is the
// platform's default grant (an empty message), the second lists the hosts that may be reached.
struct ProxyDefault {
    friend bool operator==(const ProxyDefault&, const ProxyDefault&) = default;
};
struct ProxyAllowList {
    // Repeated text field 1 of ProxyAllowList; the list keeps the order and any duplicates it is
    // given, and equality depends on both.
    std::vector<std::string> hosts{};
    friend bool operator==(const ProxyAllowList&, const ProxyAllowList&) = default;
};
struct ProxyConfiguration {
    // std::monostate means no case is chosen; cases 1 and 2 below pair with ProxyDefault and
    // ProxyAllowList, so an empty ProxyDefault still differs from an unset oneof.
    std::variant<std::monostate, ProxyDefault, ProxyAllowList> configuration{};
    friend bool operator==(const ProxyConfiguration&, const ProxyConfiguration&) = default;
};

struct StaticImage {
    std::vector<std::string> command{};
    std::vector<MountPoint> mount_points{};
    std::string output_path{};
    bool enable_logs_on_error = false;
    bool enable_logs_on_success = false;
    // Optional, so an absent size and an explicit zero are different values under ==; it is
    // written as uint64 field 6.
    std::optional<std::uint64_t> minimum_container_memory_size{};
    // Optional float written as float32 field 7; absent and 0.0f are distinct under ==.
    std::optional<float> extra_chunk_cache_size_to_available_memory_ratio{};
    // Nested message field 8; absent leaves the proxy unset, while a present ProxyConfiguration
    // may itself still hold std::monostate.
    std::optional<ProxyConfiguration> proxy_configuration{};
    friend bool operator==(const StaticImage&, const StaticImage&) = default;
};

struct ContainerWorkerConfiguration {
    // Only one case, StaticImage as oneof case 1; a default-constructed configuration holds
    // std::monostate and so selects no image.
    std::variant<std::monostate, StaticImage> configuration{};
    friend bool operator==(const ContainerWorkerConfiguration&, const ContainerWorkerConfiguration&) = default;
};

// Length-delimited, ready to be a node's `config`.
std::string encode_container_worker_configuration(const ContainerWorkerConfiguration& configuration);

}  // namespace vob::proto::compute_container

namespace vob::proto {

template <> struct Describe<compute_container::MountPoint> {
    using M = compute_container::MountPoint;
    static constexpr std::string_view name = "MountPoint";
    static constexpr auto fields = field_list(
        text(1, "path", &M::path),
        text(2, "dependency", &M::dependency));
};

template <> struct Describe<compute_container::ProxyDefault> : NoFields {
    static constexpr std::string_view name = "ProxyDefault";
};

template <> struct Describe<compute_container::ProxyAllowList> {
    using M = compute_container::ProxyAllowList;
    static constexpr std::string_view name = "ProxyAllowList";
    static constexpr auto fields = field_list(text(1, "hosts", &M::hosts));
};

template <> struct Describe<compute_container::ProxyConfiguration> {
    using M = compute_container::ProxyConfiguration;
    static constexpr std::string_view name = "ProxyConfiguration";
    // case_message names no type, so the cases pair with the variant's alternatives after
    // std::monostate in order: ProxyDefault is 1, ProxyAllowList is 2.
    static constexpr auto fields = field_list(oneof("configuration", &M::configuration, case_message(1, "default"),
                                                    case_message(2, "allow_list")));
};

template <> struct Describe<compute_container::StaticImage> {
    using M = compute_container::StaticImage;
    static constexpr std::string_view name = "StaticImage";
    // Field numbers follow declaration order 1 to 8; command is repeated text while mount_points
    // is a repeated nested MountPoint, and fields 6 to 8 map the optionals.
    static constexpr auto fields = field_list(
        text(1, "command", &M::command),
        repeated(2, "mount_points", &M::mount_points),
        text(3, "output_path", &M::output_path),
        boolean(4, "enable_logs_on_error", &M::enable_logs_on_error),
        boolean(5, "enable_logs_on_success", &M::enable_logs_on_success),
        uint64(6, "minimum_container_memory_size", &M::minimum_container_memory_size),
        float32(7, "extra_chunk_cache_size_to_available_memory_ratio", &M::extra_chunk_cache_size_to_available_memory_ratio),
        message(8, "proxy_configuration", &M::proxy_configuration));
};

template <> struct Describe<compute_container::ContainerWorkerConfiguration> {
    using M = compute_container::ContainerWorkerConfiguration;
    static constexpr std::string_view name = "ContainerWorkerConfiguration";
    static constexpr auto fields = field_list(oneof("configuration", &M::configuration, case_message(1, "static_image")));
};

}  // namespace vob::proto
