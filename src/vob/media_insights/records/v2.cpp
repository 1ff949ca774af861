// The JSON of compute version 2's records, compiled once.
#include "vob/media_insights/records.hpp"

VOB_JSON_INSTANTIATE(vob::media_insights::v2::MediaInsightsComputeV2);
VOB_JSON_INSTANTIATE(vob::media_insights::v2::CreateMediaInsightsV2);
