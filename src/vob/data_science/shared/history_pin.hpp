// The history pin: the 32-byte SHA-256 value that names one state of a room's commit history,
// shared by every data-science version.
//
// The pin after commits c1..cn of the room with identifier `id` is
//     SHA-256(id || SHA-256(plain encoding of c1) || ... || SHA-256(plain encoding of cn))
// so the pin of the initial configuration is SHA-256(id). Commits are hashed in their plain
// protobuf encoding (no length prefix).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "vob/base/sha256.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_science::shared {

// Byte length of every history pin.
inline constexpr std::size_t history_pin_size = 32;

// Hashes the room identifier and the commit digests of one pin as they come; `pin()` gives the
// 32 bytes of the state so far and more commits may follow. A copy goes on independently.
class HistoryPinBuilder {
public:
    explicit HistoryPinBuilder(std::string_view data_room_id);
    void add(const proto::data_room::ConfigurationCommit& commit);
    // Adds the commit whose plain encoding is `plain_encoding`, for a caller that has encoded it.
    void add_encoded(std::string_view plain_encoding);
    // The pin over the identifier and every commit added so far.
    std::string pin() const;

private:
    base::Sha256 state_;
};

// The plain encoding inside the length-delimited encoding `delimited` of a message (its bytes
// after the length).
std::string_view delimited_body(std::string_view delimited);

// The pin of the state after `commits`, in order, of the room `data_room_id` (raw bytes).
std::string generate_history_pin(std::string_view data_room_id,
                                 std::span<const proto::data_room::ConfigurationCommit> commits);

}  // namespace vob::data_science::shared
