// The JSON of RA-vazev requests, compiled once (each kind's record in request_json/).
#include "vob/ab_media/request_kinds.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::AbMediaRequest);
