// The JSON of compute version 3's records, compiled once.
#include "vob/media_insights/records.hpp"

VOB_JSON_INSTANTIATE(vob::media_insights::v3::MediaInsightsComputeV3);
VOB_JSON_INSTANTIATE(vob::media_insights::v3::CreateMediaInsightsV3);
