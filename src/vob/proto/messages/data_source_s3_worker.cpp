/*
 * Turns an S3 data-source worker configuration into length-delimited bytes for use as a compute
 * node's config.
 */
#include "vob/proto/messages/data_source_s3_worker.hpp"

#include "vob/proto/codec.hpp"

namespace vob::proto::data_source_s3 {

std::string encode_data_source_s3_worker_configuration(const DataSourceS3WorkerConfiguration& configuration) { return encode_length_prefixed(configuration); }

}  // namespace vob::proto::data_source_s3
