// The JSON of the records of compute versions 0 and 1, compiled once.
#include "vob/media_insights/records.hpp"

VOB_JSON_INSTANTIATE(vob::media_insights::records::MediaInsightsCompute<0>);
VOB_JSON_INSTANTIATE(vob::media_insights::records::CreateMediaInsights<0>);
VOB_JSON_INSTANTIATE(vob::media_insights::records::MediaInsightsCompute<1>);
VOB_JSON_INSTANTIATE(vob::media_insights::records::CreateMediaInsights<1>);
