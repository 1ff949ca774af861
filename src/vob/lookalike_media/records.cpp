// The JSON of the computations and creation inputs of every compute version, compiled once here.
#include "vob/lookalike_media/versions.hpp"

VOB_JSON_INSTANTIATE(vob::lookalike_media::records::AnyCompute);
VOB_JSON_INSTANTIATE(vob::lookalike_media::records::AnyCreateCompute);
