// The JSON of the records of compute versions 2 and 3, compiled once.
#include "vob/ab_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::records::AbMediaComputeRecord<2>);
VOB_JSON_INSTANTIATE(vob::ab_media::records::CreateAbMediaRecord<2>);
VOB_JSON_INSTANTIATE(vob::ab_media::records::AbMediaComputeRecord<3>);
VOB_JSON_INSTANTIATE(vob::ab_media::records::CreateAbMediaRecord<3>);
