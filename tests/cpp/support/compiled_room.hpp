// What the tests of a family's versions look at in a compiled room: the elements in order and by
// id, a compute node's branch, a container's image and mounts, a static node's content and a
// user's permissions, each as plain text.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "vob/proto/codec.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/proto/messages/static_content.hpp"

namespace vob::compiled_room {

namespace dr = proto::data_room;

// The ids of the room's elements, in order.
inline std::vector<std::string> ids(const dr::DataRoom& room) {
    std::vector<std::string> out;
    if (!room.initial_configuration) return out;
    for (const auto& e : room.initial_configuration->elements) out.push_back(e.id);
    return out;
}

// The element `id`, or null.
inline const dr::ConfigurationElement* element(const dr::DataRoom& room, std::string_view id) {
    if (!room.initial_configuration) return nullptr;
    for (const auto& e : room.initial_configuration->elements) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

// The branch of the compute node `id`; a room without it ends the test.
inline const dr::ComputeNodeBranch& branch(const dr::DataRoom& room, std::string_view id) {
    const auto* e = element(room, id);
    if (e == nullptr) throw std::runtime_error("no element " + std::string(id));
    return proto::get<dr::ComputeNodeBranch>(proto::get<dr::ComputeNode>(e->element).node);
}

// The image of the container node `id`.
inline proto::compute_container::StaticImage image(const dr::DataRoom& room, std::string_view id) {
    auto config = proto::decode_length_prefixed<proto::compute_container::ContainerWorkerConfiguration>(branch(room, id).config);
    EXPECT_TRUE(config) << id;
    if (!config) return {};
    return std::get<proto::compute_container::StaticImage>(config->configuration);
}

// The mounts of the container node `id`: "path" where the path is the node's name, else "path<-node".
inline std::vector<std::string> mounts(const dr::DataRoom& room, std::string_view id) {
    std::vector<std::string> out;
    for (const auto& m : image(room, id).mount_points) out.push_back(m.path == m.dependency ? m.path : m.path + "<-" + m.dependency);
    return out;
}

// The content of the static node `id` (empty when it holds none).
inline std::string static_text(const dr::DataRoom& room, std::string_view id) {
    auto config = proto::decode_length_prefixed<proto::static_content::StaticContentConfiguration>(branch(room, id).config);
    EXPECT_TRUE(config) << id;
    if (!config) return "";
    const auto* content = std::get_if<proto::static_content::StaticContent>(&config->configuration);
    return content ? content->content : "";
}

// "execute:N", "retrieve:N", "leaf:N" or the plain kind's short name.
inline std::string name(const dr::Permission& p) {
    return proto::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, dr::ExecuteComputePermission>) return "execute:" + v.compute_node_id;
            else if constexpr (std::is_same_v<T, dr::RetrieveComputeResultPermission>) return "retrieve:" + v.compute_node_id;
            else if constexpr (std::is_same_v<T, dr::LeafCrudPermission>) return "leaf:" + v.leaf_node_id;
            else if constexpr (std::is_same_v<T, dr::RetrieveDataRoomPermission>) return "room";
            else if constexpr (std::is_same_v<T, dr::RetrievePublishedDatasetsPermission>) return "datasets";
            else if constexpr (std::is_same_v<T, dr::UpdateDataRoomStatusPermission>) return "status";
            else if constexpr (std::is_same_v<T, dr::RetrieveAuditLogPermission>) return "audit";
            else if constexpr (std::is_same_v<T, dr::ExecuteDevelopmentComputePermission>) return "development";
            else return "other";
        },
        p.permission);
}

// The names of the permissions of a user-permission element, in order.
inline std::vector<std::string> permission_names(const dr::UserPermission& user) {
    std::vector<std::string> out;
    for (const auto& p : user.permissions) out.push_back(name(p));
    return out;
}

}  // namespace vob::compiled_room
