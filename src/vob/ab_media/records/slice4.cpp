// The JSON of the records of compute versions 6 and 7, compiled once.
#include "vob/ab_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::records::AbMediaComputeRecord<6>);
VOB_JSON_INSTANTIATE(vob::ab_media::records::CreateAbMediaRecord<6>);
VOB_JSON_INSTANTIATE(vob::ab_media::records::AbMediaComputeRecord<7>);
VOB_JSON_INSTANTIATE(vob::ab_media::records::CreateAbMediaRecord<7>);
