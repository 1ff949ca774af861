// Audience helpers that only the tests use, kept beside them rather than in the library.
#pragma once

#include <variant>
#include <vector>

#include "vob/ab_media/audience/audience.hpp"

namespace vob::ab_media::audience {

// The audiences' without_mutable_fields() copies, in the same order.
inline std::vector<Audience> strip_mutable_entries_from_audiences(std::vector<Audience> audiences) {
    for (auto& a : audiences) {
        std::visit([](auto& x) { x.mutable_data.reset(); }, static_cast<Audience::variant&>(a));
    }
    return audiences;
}

}  // namespace vob::ab_media::audience
