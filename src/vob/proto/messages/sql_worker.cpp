/*
 * Encodes the SQL worker configuration length-delimited, following the field layout its header
 * describes.
 */
#include "vob/proto/messages/sql_worker.hpp"

#include "vob/proto/codec.hpp"

namespace vob::proto::compute_sql {

std::string encode_sql_worker_configuration(const SqlWorkerConfiguration& configuration) { return encode_length_prefixed(configuration); }

}  // namespace vob::proto::compute_sql
