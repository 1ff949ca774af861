// The JSON of the records of lookalike-media request kinds 0 to 12 (in the order of the family's
// table), compiled once here; a few kinds to a file keep each compile small.
#include "vob/lookalike_media/request_kinds.hpp"

VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 0);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 1);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 2);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 3);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 4);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 5);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 6);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 7);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 8);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 9);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 10);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 11);
VOB_MEDIA_REQUEST_RECORD_INSTANTIATE(vob::lookalike_media::compiler::LookalikeMediaFamily, 12);
