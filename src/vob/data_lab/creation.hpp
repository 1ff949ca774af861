// What a data lab offers and which features it has, decided once at creation from the request's
// version and switches: its feature list and its provided requirements. Nothing later
// recomputes them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/models/feature.hpp"
#include "vob/models/format_types.hpp"

namespace vob::data_lab {

// The switches of a creation request. A version without a switch behaves as its value here:
// before version 2 segments are always there; forced Spark validation exists from version 4,
// dropping invalid rows from version 7 (their rows and flags do not apply before).
struct Switches {
    bool has_segments = true;
    bool has_demographics = false;
    bool has_embeddings = false;
    bool force_spark_validation = false;
    bool drop_invalid_rows = false;
};

// The feature list of a data lab of compute version `version`, in the table's order.
std::vector<std::string> features_of(unsigned version, const Switches& switches);

// The provided requirements: in `optional` the datasets and the form of the matching ids, in
// `required` the capabilities a room must accept. Fails only as
// RequirementFlag::from_matching_id_format fails.
error::Result<models::feature::Requirements> provides_of(unsigned version, const Switches& switches,
                                                 models::format_types::v0::FormatType matching_id_format,
                                                 std::optional<models::format_types::v0::HashingAlgorithm> hashing_algorithm);

}  // namespace vob::data_lab
