// The JSON of the records of compute versions 4 and 5, compiled once.
#include "vob/ab_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::records::AbMediaComputeRecord<4>);
VOB_JSON_INSTANTIATE(vob::ab_media::records::CreateAbMediaRecord<4>);
VOB_JSON_INSTANTIATE(vob::ab_media::records::AbMediaComputeRecord<5>);
VOB_JSON_INSTANTIATE(vob::ab_media::records::CreateAbMediaRecord<5>);
