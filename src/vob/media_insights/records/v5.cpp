// The JSON of compute version 5's records, compiled once.
#include "vob/media_insights/records.hpp"

VOB_JSON_INSTANTIATE(vob::media_insights::v5::MediaInsightsComputeV5);
VOB_JSON_INSTANTIATE(vob::media_insights::v5::CreateMediaInsightsV5);
