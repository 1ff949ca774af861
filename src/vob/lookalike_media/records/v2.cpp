// The JSON of compute version 2's records, compiled once.
#include "vob/lookalike_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v2::LookalikeMediaDcrComputeV2);
VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v2::CreateLookalikeMediaDcrComputeV2);
