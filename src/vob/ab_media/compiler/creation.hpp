// The creation of an RA-vazev room of any compute version: the request's switches become the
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

// The features and requirements of a creation request. Versions 0 and 1 know neither the
// dropping of invalid rows nor the validation of publisher datasets.
template <unsigned V>
error::Result<Creation> create(const records::CreateAbMediaRecord<V>& request);

}  // namespace vob::ab_media::compiler
