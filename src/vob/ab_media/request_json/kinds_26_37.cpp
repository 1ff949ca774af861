// The JSON of the records of RA-vazev request kinds 26 to 37 (in the order of the family's
// table), compiled once here; a few kinds to a file keep each compile small.
#include "vob/ab_media/request_kinds.hpp"

VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 26);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 27);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 28);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 29);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 30);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 31);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 32);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 33);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 34);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 35);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 36);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::ab_media::request::AbMediaFamily, 37);
