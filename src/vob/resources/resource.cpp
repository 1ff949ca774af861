/*
 * Looks up embedded files by binary search over the path-sorted list that files() returns.
 */
#include "vob/resources/resource.hpp"

#include <algorithm>

namespace vob::resources {

std::optional<std::string_view> find(std::string_view path) noexcept {
    const std::span<const Resource> all = files();
    const auto it = std::ranges::lower_bound(all, path, {}, &Resource::path);
    // lower_bound gives the first path not below `path`, so only an exact match counts as found.
    if (it == all.end() || it->path != path) return std::nullopt;
    return it->bytes;
}

std::string_view get(std::string_view path) noexcept { return find(path).value_or(std::string_view{}); }

}  // namespace vob::resources
