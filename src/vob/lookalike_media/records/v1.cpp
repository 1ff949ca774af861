// The JSON of compute version 1's records, compiled once.
#include "vob/lookalike_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v1::LookalikeMediaDcrComputeV1);
VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v1::CreateLookalikeMediaDcrComputeV1);
