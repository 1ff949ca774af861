#include "vob/ab_media/request.hpp"

// The family's response decompile (vob/media/entry_points.hpp) is compiled here, and the request
// compile in request.cpp: each alone keeps a compiler process small.
template vob::error::Result<std::string> vob::media::Requests<vob::ab_media::AbMediaRequestKinds>::decompile_serialized(
    std::string_view, std::string_view);
