// The JSON of the records of compute versions 4 and 5, compiled once.
#include "vob/media_insights/records.hpp"

VOB_JSON_INSTANTIATE(vob::media_insights::records::MediaInsightsCompute<4>);
VOB_JSON_INSTANTIATE(vob::media_insights::records::CreateMediaInsights<4>);
VOB_JSON_INSTANTIATE(vob::media_insights::records::MediaInsightsCompute<5>);
VOB_JSON_INSTANTIATE(vob::media_insights::records::CreateMediaInsights<5>);
