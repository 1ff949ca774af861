// The JSON of the records of the RA-vazev request kinds in the first slice of the family's list
// (VOB_AB_MEDIA_REQUEST_KINDS_SLICE1 in request_kinds.hpp), compiled once here.
#include "vob/ab_media/request_kinds.hpp"

VOB_MEDIA_REQUEST_RECORDS_INSTANTIATE(vob::ab_media::AbMediaRequestKinds, VOB_AB_MEDIA_REQUEST_KINDS_SLICE1)
