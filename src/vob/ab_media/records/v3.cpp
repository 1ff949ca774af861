// The JSON of compute version 3's records, compiled once.
#include "vob/ab_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::v3::AbMediaComputeV3);
VOB_JSON_INSTANTIATE(vob::ab_media::v3::CreateAbMediaV3);
