/*
 * Serializes a container worker configuration into the length-delimited bytes a compute node
 * stores as config.
 */
#include "vob/proto/messages/container_worker.hpp"

#include "vob/proto/codec.hpp"

namespace vob::proto::compute_container {

std::string encode_container_worker_configuration(const ContainerWorkerConfiguration& configuration) { return encode_length_prefixed(configuration); }

}  // namespace vob::proto::compute_container
