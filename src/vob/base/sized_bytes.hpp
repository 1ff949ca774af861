// Bytes whose size is known before they are written: the caller makes the buffer that ends up
// holding them (the module, a Python bytes object) and has them written straight into it, so that
// a large answer never exists twice.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace vob::base {

struct SizedBytes {
    std::size_t size = 0;
    // Writes exactly `size` bytes at the given address.
    std::function<void(char*)> write;

    // Bytes already made.
    static SizedBytes of(std::string bytes) {
        auto held = std::make_shared<const std::string>(std::move(bytes));
        return {held->size(), [held](char* out) { held->copy(out, held->size()); }};
    }

    std::string str() const {
        std::string out;
        out.resize_and_overwrite(size, [&](char* data, std::size_t) {
            write(data);
            return size;
        });
        return out;
    }
};

}  // namespace vob::base
