// The JSON of RA-vazev requests (every kind's record), compiled once.
#include "vob/ab_media/request.hpp"

VOB_JSON_INSTANTIATE(vob::ab_media::request::AbMediaRequest);
