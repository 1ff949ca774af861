/*
 * Implements the pin as one running SHA-256 state. The constructor feeds in the room identifier,
 * and each added commit contributes the raw 32-byte digest of its plain encoding. pin() is const,
 * so reading a pin leaves the builder open to more commits.
 */
#include "vob/data_science/shared/history_pin.hpp"

#include <algorithm>

#include "vob/base/sha256.hpp"
#include "vob/proto/codec.hpp"

namespace vob::data_science::shared {
namespace {

// Digests are hashed as their raw bytes, not as hex.
std::string_view as_text(const base::Sha256Digest& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

}  // namespace

HistoryPinBuilder::HistoryPinBuilder(std::string_view data_room_id) { state_.update(data_room_id); }

void HistoryPinBuilder::add(const proto::data_room::ConfigurationCommit& commit) {
    add_encoded(proto::encode_message(commit));
}

void HistoryPinBuilder::add_encoded(std::string_view plain_encoding) {
    state_.update(as_text(base::sha256(plain_encoding)));
}

std::string_view delimited_body(std::string_view delimited) {
    std::size_t length_bytes = 1;
    // Skips the varint length prefix, whose bytes continue while the high bit is set: for 0x96
    // 0x01 the body starts at index 2. A prefix that never ends gives an empty view.
    while (length_bytes < delimited.size() && (static_cast<unsigned char>(delimited[length_bytes - 1]) & 0x80) != 0) {
        ++length_bytes;
    }
    return delimited.substr(std::min(length_bytes, delimited.size()));
}

std::string HistoryPinBuilder::pin() const { return std::string(as_text(state_.digest())); }

std::string generate_history_pin(std::string_view data_room_id,
                                 std::span<const proto::data_room::ConfigurationCommit> commits) {
    HistoryPinBuilder builder(data_room_id);
    for (const auto& commit : commits) builder.add(commit);
    return builder.pin();
}

}  // namespace vob::data_science::shared
