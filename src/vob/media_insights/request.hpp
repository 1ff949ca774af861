// The media-insights requests: the family's tables (request_kinds.hpp) with the media request/response
// engine that compiles them (vob/media/engine.hpp). The sources that only compile the request's
// JSON include request_kinds.hpp alone, which needs no platform messages.
#pragma once

#include "vob/media_insights/request_kinds.hpp"
#include "vob/media/engine.hpp"
