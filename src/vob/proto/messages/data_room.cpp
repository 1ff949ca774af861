/*
 * Encodes rooms and commits with encode_length_prefixed and decodes stored ones with
 * decode_stored, each entry point only fixing the message type those shared codec templates are
 * instantiated with.
 */
#include "vob/proto/messages/data_room.hpp"

#include "vob/proto/codec.hpp"

namespace vob::proto::data_room {

std::string encode_data_room(const DataRoom& room) { return encode_length_prefixed(room); }

std::string encode_configuration_commit(const ConfigurationCommit& commit) { return encode_length_prefixed(commit); }

DecodeResult<Decoded<DataRoom>> decode_data_room(std::string_view bytes) { return decode_stored<DataRoom>(bytes); }

DecodeResult<Decoded<ConfigurationCommit>> decode_configuration_commit(std::string_view bytes) {
    return decode_stored<ConfigurationCommit>(bytes);
}

}  // namespace vob::proto::data_room
