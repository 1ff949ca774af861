// Entry points of the RA-vazev core and of its audience model used by the Python module. The
// room operations take JSON text (and, for requests and responses, the caller's
// length-delimited protobuf bytes); the audience operations take the target audience's id and
// the audiences read from the caller's texts.
//
// Creation and compile go to the compute version's compiler (versions.hpp).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vob/ab_media/audience/audience.hpp"
#include "vob/ab_media/audience/graph.hpp"
#include "vob/ab_media/data_room.hpp"
#include "vob/base/error.hpp"
#include "vob/base/sized_bytes.hpp"
#include "vob/models/consumer_requirements.hpp"

namespace vob::ab_media {

namespace data_room {
error::Result<std::string> create_serialized(std::string_view input);
error::Result<std::string> compile_serialized(std::string_view input);
// The same bytes, written where the caller wants them (the module's bytes object).
error::Result<base::SizedBytes> compile_sized(std::string_view input);
error::Result<std::vector<std::string>> get_features_serialized(std::string_view input);
error::Result<std::string> get_requirements_serialized(std::string_view input);
// The upgrade is three steps: read_for_upgrade, convert_any_to_latest and write (data_room.hpp).
// Its reading step: a reading failure is the reader's error in its debug form.
error::Result<AbMediaDcr> read_for_upgrade(std::string_view input);
// Reads an AbMediaDcr (whole text) and returns its "consumes"; the data-lab compatibility check
// calls it. A reading failure is the reader's display text.
error::Result<feature::ConsumerRequirements> read_consumer_requirements(std::string_view input);
}  // namespace data_room

namespace request {
error::Result<std::string> compile_serialized(std::string_view input, std::string_view user_auth_serialized);
}  // namespace request

namespace response {
error::Result<std::string> decompile_serialized(std::string_view input, std::string_view gcg_response_serialized);
}  // namespace response

namespace audience {
// read_audiences (audience.hpp) turns the texts into audiences first; then:

// The parameter payloads of a request about the target, as compact JSON.
error::Result<std::string> get_parameter_payloads_serialized(std::string_view target_ref,
                                                             std::span<const Audience> audiences);
// The ids of the audiences that the target depends on (nothing stops the walk), in list order.
error::Result<std::vector<std::string>> get_audience_dependency_ids(std::string_view target_ref,
                                                                    std::span<const Audience> audiences);
// does_audience_depend_on_lookalike_audience: graph.hpp.
}  // namespace audience

}  // namespace vob::ab_media
