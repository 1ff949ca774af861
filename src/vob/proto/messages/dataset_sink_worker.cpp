/*
 * Encodes a dataset sink worker configuration as a length-delimited message through the shared
 * codec, ready to be a node's config.
 */
#include "vob/proto/messages/dataset_sink_worker.hpp"

#include "vob/proto/codec.hpp"

namespace vob::proto::dataset_sink {

std::string encode_dataset_sink_worker_configuration(const DatasetSinkWorkerConfiguration& configuration) { return encode_length_prefixed(configuration); }

}  // namespace vob::proto::dataset_sink
