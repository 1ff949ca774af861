// The JSON of the records of the lookalike-media request kinds in the second slice of the family's
// list (VOB_LOOKALIKE_MEDIA_REQUEST_KINDS_SLICE2 in request_kinds.hpp), compiled once here.
#include "vob/lookalike_media/request_kinds.hpp"

VOB_MEDIA_REQUEST_RECORDS_INSTANTIATE(vob::lookalike_media::LookalikeMediaRequestKinds,
                                      VOB_LOOKALIKE_MEDIA_REQUEST_KINDS_SLICE2)
