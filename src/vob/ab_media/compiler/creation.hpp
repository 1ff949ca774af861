// The creation of an RA-vazev room of compute versions 2 to 7: the request's switches become the
// room's feature list, and the request says which datasets a data lab must provide (the room's
// consumer requirements). The compute definition keeps everything else of the request.
#pragma once

#include <string>
#include <vector>

#include "vob/ab_media/records.hpp"
#include "vob/base/error.hpp"
#include "vob/models/consumer_requirements.hpp"

namespace vob::ab_media::compiler {

struct Creation {
    std::vector<std::string> features;
    feature::ConsumerRequirements consumes;
};

// The features and requirements of a creation request of compute versions 2 to 7.
template <unsigned V>
error::Result<Creation> create(const records::CreateAbMediaRecord<V>& request);

}  // namespace vob::ab_media::compiler
