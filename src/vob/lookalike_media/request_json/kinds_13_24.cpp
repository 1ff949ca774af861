// The JSON of the records of lookalike-media request kinds 13 to 24 (in the order of the family's
// table), compiled once here; a few kinds to a file keep each compile small.
#include "vob/lookalike_media/request_kinds.hpp"

VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 13);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 14);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 15);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 16);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 17);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 18);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 19);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 20);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 21);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 22);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 23);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 24);
