// The JSON of compute version 2's records, compiled once.
#include "vob/ab_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::v2::AbMediaComputeV2);
VOB_JSON_INSTANTIATE(vob::ab_media::v2::CreateAbMediaV2);
