/*
 * Encodes the synthetic-data generator's configuration length-delimited, following the field
 * layout its header describes.
 */
#include "vob/proto/messages/synth_data_worker.hpp"

#include "vob/proto/codec.hpp"

namespace vob::proto::synth_data {

std::string encode_synth_data_worker_configuration(const SynthDataWorkerConfiguration& configuration) { return encode_length_prefixed(configuration); }

}  // namespace vob::proto::synth_data
