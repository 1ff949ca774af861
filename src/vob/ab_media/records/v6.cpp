// The JSON of compute version 6's records, compiled once.
#include "vob/ab_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::v6::AbMediaComputeV6);
VOB_JSON_INSTANTIATE(vob::ab_media::v6::CreateAbMediaV6);
