// The JSON of the records of compute versions 0 and 1, compiled once.
#include "vob/ab_media/records.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::records::AbMediaComputeRecord<0>);
VOB_JSON_INSTANTIATE(vob::ab_media::records::CreateAbMediaRecord<0>);
VOB_JSON_INSTANTIATE(vob::ab_media::records::AbMediaComputeRecord<1>);
VOB_JSON_INSTANTIATE(vob::ab_media::records::CreateAbMediaRecord<1>);
