// The JSON of the records of media-insights request kinds 0 to 11 (in the order of the family's
// table), compiled once here; a few kinds to a file keep each compile small.
#include "vob/media_insights/request_kinds.hpp"

VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 0);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 1);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 2);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 3);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 4);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 5);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 6);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 7);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 8);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 9);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 10);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::media_insights::request::MediaInsightsFamily, 11);
