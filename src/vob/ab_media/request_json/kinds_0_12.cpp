// The JSON of the records of RA-vazev request kinds 0 to 12 (in the order of the family's
// table), compiled once here; a few kinds to a file keep each compile small.
#include "vob/ab_media/request_kinds.hpp"

VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 0);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 1);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 2);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 3);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 4);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 5);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 6);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 7);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 8);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 9);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 10);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 11);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 12);
