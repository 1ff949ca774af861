// The JSON of the records of compute versions 2 and 3, compiled once.
#include "vob/lookalike_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v2::LookalikeMediaDcrComputeV2);
VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v2::CreateLookalikeMediaDcrComputeV2);
VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v3::LookalikeMediaDcrComputeV3);
VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v3::CreateLookalikeMediaDcrComputeV3);
