// The JSON of lookalike-media requests, compiled once (each kind's record in request_json/).
#include "vob/lookalike_media/request_kinds.hpp"

VOB_JSON_INSTANTIATE(vob::lookalike_media::LookalikeMediaRequest);
