// Small pieces the validation builder tests share: rules, lookups in a built list, the nodes a
// list may already hold, and the refusal of a node found under a shared identifier.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/models/validation_config.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/validation/nodes.hpp"

namespace vob::validation::testing {

inline models::validation_config::v0::ColumnValidationV0 column(
    std::optional<std::string> name, models::validation_config::v0::FormatType format, bool allow_null = false,
    std::optional<models::validation_config::v0::HashingAlgorithm> hash_with = std::nullopt) {
    models::validation_config::v0::ColumnValidationV0 column;
    column.name = std::move(name);
    column.format_type = format;
    column.allow_null = allow_null;
    column.hash_with = hash_with;
    return column;
}

inline std::string error_of(const error::Result<void>& result) {
    return result ? std::string("(no error)") : result.error().message;
}

template <class List>
List concat(List a, const List& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The element of the list with this id.
inline const proto::data_room::ConfigurationElement& element(const std::vector<proto::data_room::ConfigurationElement>& elements,
                                                             std::string_view id) {
    for (const auto& e : elements) {
        if (e.id == id) return e;
    }
    ADD_FAILURE() << "no element " << id;
    static const proto::data_room::ConfigurationElement none;
    return none;
}

// A dataset leaf named `id`.
inline proto::data_room::ConfigurationElement leaf(std::string id) {
    return proto::data_room::ConfigurationElement{
        .id = id, .element = proto::data_room::ComputeNode{.node_name = id, .node = proto::data_room::ComputeNodeLeaf{true}}};
}

// A static-content node `id` serving `content` on the enclave "static", protocol 1.
inline proto::data_room::ConfigurationElement static_node(std::string id, std::string_view content) {
    return static_content_node(id, content, {"static", 1});
}

// The refusal of a node found under the shared identifier `id`.
inline std::string taken(const std::string& id) {
    return "The identifier '" + id + "' is reserved for a validation node, but another node already uses it";
}

}  // namespace vob::validation::testing
