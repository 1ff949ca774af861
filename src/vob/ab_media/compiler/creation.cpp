/*
 * Builds a consumer-requirement flag under the given name, marked as a known flag with the dataset
 * value.
 */
#include "vob/ab_media/compiler/creation.hpp"

#include <utility>

namespace vob::ab_media::compiler {

models::feature::RequirementFlag dataset_flag(std::string name) {
    using models::feature::KnownOrUnknownRequirementFlagValue;
    using models::feature::RequirementFlagValue;
    return {std::move(name), KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::dataset())};
}

}  // namespace vob::ab_media::compiler
