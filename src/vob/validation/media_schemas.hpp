// The standard datasets that publishers offer the media families, and the validation rules of
// each: matching (user ids with the ids matched against an advertiser's audience), segments,
// demographics and embeddings. Their shape is fixed by the system, so their rules are built here
// rather than read from input. Every column is named; none is hashed or range-checked; the table
// rules hold only one unique key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vob/models/format_types.hpp"
#include "vob/models/validation_config.hpp"

namespace vob::validation {

// user_id STRING, matching_id (HASH_SHA256_HEX when a hashing algorithm is given, else
// `matching_id_format`); unique key (user_id, matching_id).
models::validation_config::ValidationConfig matching_validation_config(
    models::format_types::v0::FormatType matching_id_format,
    std::optional<models::format_types::v0::HashingAlgorithm> hashing_algorithm);

// user_id STRING, segment STRING; unique key (user_id, segment).
models::validation_config::ValidationConfig segments_validation_config();

// user_id STRING, age STRING nullable, gender STRING nullable; unique key (user_id).
models::validation_config::ValidationConfig demographics_validation_config();

// Whether the "scope" column of the embeddings dataset may be null.
enum class EmbeddingsScope : std::uint8_t { Nullable, Required };

// user_id STRING, scope STRING (nullable as `scope` says), e0 ... e{n-1} FLOAT nullable; unique
// key (user_id, scope).
models::validation_config::ValidationConfig embeddings_validation_config(std::size_t embedding_count, EmbeddingsScope scope);

}  // namespace vob::validation
