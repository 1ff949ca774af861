// The files under resources/ that the compiler places into rooms (enclave scripts, requirement
// pins) are compiled in as constant bytes; the generated header "vob/resources/embedded.hpp"
// names each of them (see cmake/parts/00-resources.cmake).
#pragma once

#include <string_view>

namespace vob::resources {

// One embedded file: its path below resources/ and its bytes.
struct Resource {
    std::string_view path;
    std::string_view bytes;
};

}  // namespace vob::resources
