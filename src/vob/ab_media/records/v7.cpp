// The JSON of compute version 7's records, compiled once.
#include "vob/ab_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::v7::AbMediaComputeV7);
VOB_JSON_INSTANTIATE(vob::ab_media::v7::CreateAbMediaV7);
