#include "vob/media/compiled_room.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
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

namespace {

// Where the parts of a room's encoding come from. The room without its users ends with its
// configuration, field 5, whose list of elements (field 1) the users' entries extend: the room's
// head (its other fields, then the configuration's key) and the configuration's body are taken
// from its encoding, and the sizes before them grow.
struct Layout {
    std::string rest;               // the encoding of the room without its users
    std::string_view head;          // its fields before the configuration's size
    std::string_view configuration; // the configuration's body
    std::uint64_t configuration_total = 0;
    std::uint64_t body_total = 0;
    std::size_t total = 0;
};

Layout layout_of(const CompiledRoom& compiled) {
    const dr::DataRoom& room = compiled.room;
    Layout layout;
    layout.rest = dr::encode_data_room(room);
    std::size_t at = 0;
    const std::uint64_t rest_size = read_varint(layout.rest, at);
    const std::string_view body = std::string_view(layout.rest).substr(at, rest_size);
    const dr::DataRoom head_only{.id = room.id, .name = room.name, .description = room.description,
                                 .governance_protocol = room.governance_protocol};
    const std::string head = dr::encode_data_room(head_only);
    std::size_t head_at = 0;
    const std::uint64_t head_size = read_varint(head, head_at);
    layout.head = body.substr(0, head_size + 1);  // and the configuration's key
    std::size_t configuration_at = head_size + 1;
    const std::uint64_t configuration_size = read_varint(body, configuration_at);
    layout.configuration = body.substr(configuration_at, configuration_size);

    std::uint64_t users_size = 0;
    for_each_user_entry(compiled.users, [&](std::string_view entry) { users_size += entry.size(); });
    layout.configuration_total = configuration_size + users_size;
    layout.body_total = layout.head.size() + proto::varint_size(layout.configuration_total) + layout.configuration_total;
    layout.total = proto::varint_size(layout.body_total) + layout.body_total;
    return layout;
}

void write(const CompiledRoom& compiled, const Layout& layout, char* out) {
    const auto put = [&](std::string_view bytes) {
        std::memcpy(out, bytes.data(), bytes.size());
        out += bytes.size();
    };
    out = proto::write_varint(out, layout.body_total);
    put(layout.head);
    out = proto::write_varint(out, layout.configuration_total);
    put(layout.configuration);
    for_each_user_entry(compiled.users, put);
}

}  // namespace

std::string CompiledRoom::encode() const {
    const Layout layout = layout_of(*this);
    std::string out;
    out.resize_and_overwrite(layout.total, [&](char* data, std::size_t) {
        write(*this, layout, data);
        return layout.total;
    });
    return out;
}

base::SizedBytes CompiledRoom::encoding() && {
    auto held = std::make_shared<const CompiledRoom>(std::move(*this));
    auto layout = std::make_shared<const Layout>(layout_of(*held));
    return {layout->total, [held, layout](char* out) { write(*held, *layout, out); }};
}

}  // namespace vob::media::graph
