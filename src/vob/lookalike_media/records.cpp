// The JSON of the computations and creation inputs of any compute version, compiled once here
// (each version's own records in the slices the build writes, two versions to a slice).
#include "vob/lookalike_media/versions.hpp"

VOB_JSON_INSTANTIATE(vob::lookalike_media::records::AnyCompute);
VOB_JSON_INSTANTIATE(vob::lookalike_media::records::AnyCreateCompute);
