/*
 * Encodes the S3 sink worker's configuration as one length-delimited message, using the field
 * layout its header describes.
 */
#include "vob/proto/messages/s3_sink_worker.hpp"

#include "vob/proto/codec.hpp"

namespace vob::proto::compute_s3_sink {

std::string encode_s3_sink_worker_configuration(const S3SinkWorkerConfiguration& configuration) { return encode_length_prefixed(configuration); }

}  // namespace vob::proto::compute_s3_sink
