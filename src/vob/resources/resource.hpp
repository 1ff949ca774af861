// The files under resources/ that the compiler places into rooms (enclave scripts, requirement
// pins) are compiled in as constant bytes, looked up by their path below resources/
// ("scripts/env/env_creation.py"). Paths and sizes live in the library's one generated object
// (see cmake/parts/00-resources.cmake), so adding or changing a file recompiles nothing else.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vob::resources {

// One embedded file: its path below resources/ and its bytes.
struct Resource {
    std::string_view path;
    std::string_view bytes;
};

// Every embedded path, sorted; a path declared in resources/aliases.txt gives the bytes of its
// source file.
std::span<const Resource> files() noexcept;

// The bytes embedded at `path`, nothing when no file is embedded there.
std::optional<std::string_view> find(std::string_view path) noexcept;

// Where a room's enclave resources are found, by their path below resources/: the bytes, none
// where no file is there. `find` is the one the compilers use; a test gives stand-ins.
using ResourceLookup = std::optional<std::string_view> (*)(std::string_view path);

// The bytes of a file the library itself names, empty when it is not embedded (a test checks
// that every path named in the sources is).
std::string_view get(std::string_view path) noexcept;

}  // namespace vob::resources
