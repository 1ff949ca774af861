// The JSON of the records of the media-insights request kinds in the first slice of the family's
// list (VOB_MEDIA_INSIGHTS_REQUEST_KINDS_SLICE1 in request_kinds.hpp), compiled once here.
#include "vob/media_insights/request_kinds.hpp"

VOB_MEDIA_REQUEST_RECORDS_INSTANTIATE(vob::media_insights::MediaInsightsRequestKinds,
                                      VOB_MEDIA_INSIGHTS_REQUEST_KINDS_SLICE1)
