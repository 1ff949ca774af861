#include "vob/data_science/shared/history_pin.hpp"

#include "vob/base/sha256.hpp"
#include "vob/proto/codec.hpp"

namespace vob::data_science::shared {
namespace {

std::string_view as_text(const base::Sha256Digest& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

}  // namespace

HistoryPinBuilder::HistoryPinBuilder(std::string_view data_room_id) { state_.update(data_room_id); }

void HistoryPinBuilder::add(const proto::data_room::ConfigurationCommit& commit) {
    state_.update(as_text(base::sha256(proto::encode_message(commit))));
}

std::string HistoryPinBuilder::pin() const { return std::string(as_text(state_.digest())); }

std::string generate_history_pin(std::string_view data_room_id,
                                 std::span<const proto::data_room::ConfigurationCommit> commits) {
    HistoryPinBuilder builder(data_room_id);
    for (const auto& commit : commits) builder.add(commit);
    return builder.pin();
}

}  // namespace vob::data_science::shared
