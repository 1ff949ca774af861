#include "vob/ab_media/request.hpp"

// The family's request compile (vob/media/entry_points.hpp) is compiled here, and the response
// decompile in response.cpp: each alone keeps a compiler process small.
template vob::error::Result<std::string> vob::media::Requests<vob::ab_media::AbMediaRequestKinds>::compile_serialized(
    std::string_view, std::string_view);
