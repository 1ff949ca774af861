// The JSON of the records of compute versions 0 and 1, compiled once.
#include "vob/lookalike_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v0::LookalikeMediaDcrComputeV0);
VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v0::CreateLookalikeMediaDcrComputeV0);
VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v1::LookalikeMediaDcrComputeV1);
VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v1::CreateLookalikeMediaDcrComputeV1);
