// The JSON of compute version 1's records, compiled once.
#include "vob/ab_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::v1::AbMediaComputeV1);
VOB_JSON_INSTANTIATE(vob::ab_media::v1::CreateAbMediaV1);
