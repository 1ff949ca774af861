// The JSON of the records of media-insights request kinds 12 to 23 (in the order of the family's
// table), compiled once here; a few kinds to a file keep each compile small.
#include "vob/media_insights/request_kinds.hpp"

VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 12);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 13);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 14);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 15);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 16);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 17);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 18);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 19);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 20);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 21);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 22);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 23);
