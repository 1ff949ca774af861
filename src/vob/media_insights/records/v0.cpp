// The JSON of compute version 0's records, compiled once.
#include "vob/media_insights/records.hpp"

VOB_JSON_INSTANTIATE(vob::media_insights::v0::MediaInsightsComputeV0);
VOB_JSON_INSTANTIATE(vob::media_insights::v0::CreateMediaInsightsV0);
