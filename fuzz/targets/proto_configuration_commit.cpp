// Protobuf decoding of stored commits: ConfigurationCommit with its round trip.
// fuzz-links: vob_proto
#include <cstddef>
#include <cstdint>

#include "support/proto_check.hpp"
#include "vob/proto/messages/data_room.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vob::proto;
    vob::fuzz::check_proto<data_room::ConfigurationCommit>(vob::fuzz::as_text(data, size), &data_room::decode_configuration_commit);
    return 0;
}
