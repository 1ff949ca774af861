// The JSON of the records of RA-vazev request kinds 13 to 25 (in the order of the family's
// table), compiled once here; a few kinds to a file keep each compile small.
#include "vob/ab_media/request_kinds.hpp"

VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 13);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 14);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 15);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 16);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 17);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 18);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 19);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 20);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 21);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 22);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 23);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 24);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 25);
