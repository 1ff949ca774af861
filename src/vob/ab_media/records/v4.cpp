// The JSON of compute version 4's records, compiled once.
#include "vob/ab_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::v4::AbMediaComputeV4);
VOB_JSON_INSTANTIATE(vob::ab_media::v4::CreateAbMediaV4);
