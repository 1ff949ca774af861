// The JSON of media-insights requests, compiled once (each kind's record in request_json/).
#include "vob/media_insights/request_kinds.hpp"

VOB_JSON_INSTANTIATE(vob::media_insights::MediaInsightsRequest);
