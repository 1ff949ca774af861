/*
 * Encodes an Azure blob-storage worker configuration with the generic length-prefixed encoder,
 * giving bytes for a node's config.
 */
#include "vob/proto/messages/azure_blob_storage_worker.hpp"

#include "vob/proto/codec.hpp"

namespace vob::proto::azure_blob_storage {

std::string encode_azure_blob_storage_worker_configuration(const AzureBlobStorageWorkerConfiguration& configuration) { return encode_length_prefixed(configuration); }

}  // namespace vob::proto::azure_blob_storage
