#include "vob/models/validation_config.hpp"

namespace vob::validation_config {

ValidationConfig ValidationConfig::with_hash_format_if_required() && {
    auto& config = std::get<v0::ValidationConfigV0>(*this);
    for (auto& column : config.columns) {
        if (column.hash_with) column.format_type = format_types::v0::FormatType::HashSha256Hex;
        column.hash_with.reset();
    }
    return std::move(*this);
}

}  // namespace vob::validation_config
