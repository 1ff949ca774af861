// The content of a raw leaf: a dataset used as one file, without a schema.
#pragma once

#include "vob/json/json.hpp"

namespace vob::data_science::shared {

// No fields: read from any object (its keys skipped) or an empty array; written {}.
struct RawLeafNode {
    friend bool operator==(const RawLeafNode&, const RawLeafNode&) = default;
};

constexpr auto describe(json::For<RawLeafNode>) { return json::record<RawLeafNode>("RawLeafNode"); }

}  // namespace vob::data_science::shared
