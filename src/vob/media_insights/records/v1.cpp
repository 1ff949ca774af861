// The JSON of compute version 1's records, compiled once.
#include "vob/media_insights/records.hpp"

VOB_JSON_INSTANTIATE(vob::media_insights::v1::MediaInsightsComputeV1);
VOB_JSON_INSTANTIATE(vob::media_insights::v1::CreateMediaInsightsV1);
