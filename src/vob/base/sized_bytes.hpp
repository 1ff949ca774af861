// Bytes whose size is known before they are written: the caller makes the buffer that ends up
// holding them (the module, a Python bytes object) and has them written straight into it, so that
// a large answer never exists twice.
#pragma once

#include <cstddef>
#include <functional>

namespace vob::base {

struct SizedBytes {
    std::size_t size = 0;
    // Writes exactly `size` bytes at the given address.
    std::function<void(char*)> write;
};

}  // namespace vob::base
