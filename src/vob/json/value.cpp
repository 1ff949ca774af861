/*
 * Scans an object's members in read order and returns the first whose key matches.
 */
#include "vob/json/value.hpp"

namespace vob::json {

const Value* Value::find(std::string_view key) const {
    if (const auto* o = as_object()) {
        for (const auto& [k, v] : *o) {
            if (k == key) return &v;
        }
    }
    // Reached both for a missing key and for any value that is not an object.
    return nullptr;
}

}  // namespace vob::json
