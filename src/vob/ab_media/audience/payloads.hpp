// The parameter payloads of an RA-vazev audience computation: the audience to produce and the
// definitions of every audience it needs. When the target depends on a lookalike audience the
// work falls into two stages: `generate` produces the lookalike audience's seed, `lal` the
// target from the lookalike audience and the audiences between them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vob/ab_media/audience/audience.hpp"
#include "vob/base/error.hpp"
#include "vob/json/json.hpp"

namespace vob::ab_media::audience {

// Also read from requests, where it holds what the JSON held (in any order, mutable parts kept).
struct RequestedAudiencePayload {
    std::string target_ref;
    std::vector<Audience> audiences;
    friend bool operator==(const RequestedAudiencePayload&, const RequestedAudiencePayload&) = default;
};

constexpr auto describe(json::For<RequestedAudiencePayload>) {
    using T = RequestedAudiencePayload;
    return json::record<T>("RequestedAudiencePayload", json::required("target_ref", &T::target_ref),
                           json::required("audiences", &T::audiences));
}

struct ParameterPayloads {
    RequestedAudiencePayload generate;
    std::optional<RequestedAudiencePayload> lal;  // present exactly when a lookalike audience is involved
    friend bool operator==(const ParameterPayloads&, const ParameterPayloads&) = default;
};

constexpr auto describe(json::For<ParameterPayloads>) {
    using T = ParameterPayloads;
    return json::record<T>("ParameterPayloads", json::required("generate", &T::generate),
                           json::optional("lal", &T::lal));
}

// The payloads for the target. Each payload holds every audience once, without its mutable
// part, in ascending byte order of the ids. The lookalike audience that splits the work is the
// first one, in the order of the list, among the target and the audiences it depends on.
// Fails with the messages of get_audience_dependencies, or with
// "Audience with id '<id>' not found" for the implicit root named as the target or as the
// lookalike audience's source_ref without an audience of that id.
error::Result<ParameterPayloads> get_parameter_payloads(std::string_view target_ref,
                                                        std::span<const Audience> audiences);

// Compact JSON: {"generate":{...},"lal":{...} or null}.
std::string write_parameter_payloads(const ParameterPayloads& payloads);

}  // namespace vob::ab_media::audience
