// The JSON of compute version 0's records, compiled once.
#include "vob/lookalike_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v0::LookalikeMediaDcrComputeV0);
VOB_JSON_INSTANTIATE(vob::lookalike_media::v3::compute::v0::CreateLookalikeMediaDcrComputeV0);
