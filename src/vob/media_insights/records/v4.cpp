// The JSON of compute version 4's records, compiled once.
#include "vob/media_insights/records.hpp"

VOB_JSON_INSTANTIATE(vob::media_insights::v4::MediaInsightsComputeV4);
VOB_JSON_INSTANTIATE(vob::media_insights::v4::CreateMediaInsightsV4);
