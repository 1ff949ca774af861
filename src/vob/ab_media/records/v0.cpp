// The JSON of compute version 0's records, compiled once.
#include "vob/ab_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::v0::AbMediaComputeV0);
VOB_JSON_INSTANTIATE(vob::ab_media::v0::CreateAbMediaV0);
