/*
 * Out-of-line halves of the history checks. decode_commit_base and names_a_state are the two steps
 * that locate_commit_base runs, in that order. check_node_is_new runs once a base is located, and
 * takes the base's is_latest.
 */
#include "vob/data_science/shared/history.hpp"

#include <algorithm>

#include "vob/base/hex.hpp"
#include "vob/base/sha256.hpp"

namespace vob::data_science::shared {
namespace detail {

// Both hex fields are decoded first, so a bad identifier is reported ahead of a bad pin. The
// returned base starts with is_latest false.
error::Result<CommitBase> decode_commit_base(std::string_view enclave_data_room_id_hex,
                                             std::string_view history_pin_hex) {
    auto id = base::decode_hex(enclave_data_room_id_hex);
    if (!id) return error::fail("Failed to decode enclave_data_room_id: " + id.error().message());
    auto pin = base::decode_hex(history_pin_hex);
    if (!pin) return error::fail("Failed to decode history_pin: " + pin.error().message());
    // Finding the state hashes; every commit compile comes here first, so that an environment
    // without SHA-256 fails the call here rather than mid-way.
    if (auto hashing = base::sha256_available(); !hashing) {
        return error::fail("Cannot compute history pins: " + hashing.error().message);
    }
    return CommitBase{std::move(*id), std::move(*pin), false};
}

bool names_a_state(CommitBase& base, const std::vector<std::string>& pins) {
    if (base.history_pin.size() != shared::history_pin_size) return false;
    const auto found = std::find(pins.begin(), pins.end(), base.history_pin);
    if (found == pins.end()) return false;
    // The pins run oldest first, so only a match in the last slot is the newest state: with four
    // pins, a match at index 3 gives true and a match at index 1 gives false.
    base.is_latest = found + 1 == pins.end();
    return true;
}

}  // namespace detail

error::Result<void> check_node_is_new(std::string_view node_id, bool already_present, bool builds_on_latest) {
    if (!already_present) return {};
    // An older base turns a duplicate node into a merge conflict rather than a plain duplicate.
    if (!builds_on_latest) return error::fail("Merge conflict: Trying to add node that was added previously");
    return error::fail("Node with id " + std::string(node_id) + " already exists");
}

}  // namespace vob::data_science::shared
