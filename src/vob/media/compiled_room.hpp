// A compiled media room whose user-permission elements are kept per role rather than per user.
//
// Every user of a role gets an element of its own, holding the whole of the role's permission
// list: a room of many users is mostly these elements. Kept per role, a compiled room takes
// about the memory of its users' addresses, and its encoding is written straight from the role's
// list, without a copy of that list in memory for each user.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vob/base/sized_bytes.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::media::graph {

// The user-permission elements of one role, one per user in the users' order: the id is `prefix`
// followed by the address, the element holds the address, `permissions` and the authentication
// method `authentication`.
struct RoleUsers {
    std::string_view prefix;
    std::string_view authentication;
    std::vector<std::string> users;
    std::vector<proto::data_room::Permission> permissions;
};

struct CompiledRoom {
    // The room but for its users' elements, which follow every element of its configuration.
    proto::data_room::DataRoom room;
    std::vector<RoleUsers> users;

    // The whole room, each user's element in place; a compiled room converts to it where a
    // DataRoom is asked for.
    proto::data_room::DataRoom data_room() &&;
    operator proto::data_room::DataRoom() && { return std::move(*this).data_room(); }
    // The length-delimited encoding of the whole room: the bytes of
    // proto::data_room::encode_data_room(data_room()).
    std::string encode() const;
    // The same bytes, sized before they are written; the room is moved into the writer.
    base::SizedBytes encoding() &&;
};

}  // namespace vob::media::graph
