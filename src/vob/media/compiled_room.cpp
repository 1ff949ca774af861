#include "vob/media/compiled_room.hpp"

#include <cstring>
#include <utility>

#include "vob/proto/wire.hpp"

namespace vob::media::graph {

namespace dr = proto::data_room;

namespace {

dr::ConfigurationElement user_element(const RoleUsers& role, const std::string& user) {
    return {std::string(role.prefix) + user, dr::UserPermission{user, role.permissions, std::string(role.authentication)}};
}

// Reads the varint at `at` and moves past it (the bytes are the encoder's own, so well formed).
std::uint64_t read_varint(std::string_view bytes, std::size_t& at) {
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return value;
    }
}

// The encoding of a room holding only a configuration (field 5, length-delimited) is the varint
// of the room's size, the configuration's key (one byte), the varint of its size and then its
// body, which these give.
std::string_view configuration_body(std::string_view encoded_room) {
    std::size_t at = 0;
    read_varint(encoded_room, at);
    ++at;
    const std::uint64_t size = read_varint(encoded_room, at);
    return encoded_room.substr(at, size);
}

// The user elements of `users` as a configuration's list holds them (each its key and size, then
// the element), written one at a time through a room holding only that element: `write` gets the
// bytes of each in turn.
template <class Write>
void for_each_user_entry(const std::vector<RoleUsers>& users, Write write) {
    for (const RoleUsers& role : users) {
        if (role.users.empty()) continue;
        dr::DataRoom single;
        single.initial_configuration.emplace().elements.push_back(user_element(role, role.users.front()));
        dr::ConfigurationElement& element = single.initial_configuration->elements.front();
        auto& permission = std::get<proto::Box<dr::UserPermission>>(element.element);
        for (const std::string& user : role.users) {
            element.id.assign(role.prefix).append(user);
            permission->email.assign(user);
            write(configuration_body(dr::encode_data_room(single)));
        }
    }
}

}  // namespace

dr::DataRoom CompiledRoom::data_room() && {
    dr::DataRoom whole = std::move(room);
    auto& elements = whole.initial_configuration.value().elements;
    for (const RoleUsers& role : users) {
        for (const std::string& user : role.users) elements.push_back(user_element(role, user));
    }
    users.clear();
    return whole;
}

std::string CompiledRoom::encode() const {
    // The room without its users ends with its configuration, field 5, whose list of elements
    // (field 1) the users' entries extend: the room's head (its other fields) and the
    // configuration's body are taken from its encoding, and the sizes before them grow.
    const std::string rest = dr::encode_data_room(room);
    std::size_t at = 0;
    const std::uint64_t rest_size = read_varint(rest, at);
    const std::string_view rest_body = std::string_view(rest).substr(at, rest_size);
    const dr::DataRoom head_only{.id = room.id, .name = room.name, .description = room.description,
                                 .governance_protocol = room.governance_protocol};
    const std::string head = dr::encode_data_room(head_only);
    std::size_t head_at = 0;
    const std::uint64_t head_size = read_varint(head, head_at);
    std::size_t configuration_at = head_size;
    ++configuration_at;  // the configuration's key
    const std::uint64_t configuration_size = read_varint(rest_body, configuration_at);

    std::uint64_t users_size = 0;
    for_each_user_entry(users, [&](std::string_view entry) { users_size += entry.size(); });
    const std::uint64_t configuration_total = configuration_size + users_size;
    const std::uint64_t body_total = head_size + 1 + proto::varint_size(configuration_total) + configuration_total;
    const std::size_t total = proto::varint_size(body_total) + body_total;

    std::string out;
    out.resize_and_overwrite(total, [&](char* data, std::size_t) {
        char* to = proto::write_varint(data, body_total);
        std::memcpy(to, rest_body.data(), head_size + 1);
        to = proto::write_varint(to + head_size + 1, configuration_total);
        std::memcpy(to, rest_body.data() + configuration_at, configuration_size);
        to += configuration_size;
        for_each_user_entry(users, [&](std::string_view entry) {
            std::memcpy(to, entry.data(), entry.size());
            to += entry.size();
        });
        return total;
    });
    return out;
}

}  // namespace vob::media::graph
