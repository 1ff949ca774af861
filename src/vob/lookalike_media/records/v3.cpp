// The JSON of compute version 3's records, compiled once.
#include "vob/lookalike_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v3::LookalikeMediaDcrComputeV3);
VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v3::CreateLookalikeMediaDcrComputeV3);
