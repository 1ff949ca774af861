// Protobuf decoding of stored rooms: DataRoom with its round trip.
// fuzz-links: vob_proto
#include <cstddef>
#include <cstdint>

#include "support/proto_check.hpp"
#include "vob/proto/messages/data_room.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vob::proto;
    vob::fuzz::check_proto<data_room::DataRoom>(vob::fuzz::as_text(data, size), &data_room::decode_data_room);
    return 0;
}
