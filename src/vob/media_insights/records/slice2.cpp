// The JSON of the records of compute versions 2 and 3, compiled once.
#include "vob/media_insights/records.hpp"

VOB_JSON_INSTANTIATE(vob::media_insights::records::MediaInsightsCompute<2>);
VOB_JSON_INSTANTIATE(vob::media_insights::records::CreateMediaInsights<2>);
VOB_JSON_INSTANTIATE(vob::media_insights::records::MediaInsightsCompute<3>);
VOB_JSON_INSTANTIATE(vob::media_insights::records::CreateMediaInsights<3>);
