// The JSON of compute version 5's records, compiled once.
#include "vob/ab_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::v5::AbMediaComputeV5);
VOB_JSON_INSTANTIATE(vob::ab_media::v5::CreateAbMediaV5);
