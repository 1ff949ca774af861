// The nodes of a compiled data lab that callers address by name, and the names of the
// lookalike-media nodes that a data lab's dataset types feed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vob::data_lab {

enum class DataLabNode : std::uint8_t {
    Users = 1,
    Segments = 2,
    Demographics = 3,
    Embeddings = 4,
    Statistics = 5,
};

// The identifier of `node` in a data lab with the feature flags `flags`: data labs that have the
// flag "MDCR_DATA_NODE_NAMES" name their dataset nodes as media data rooms do.
std::string_view get_data_lab_node_id(DataLabNode node, std::span<const std::string> flags);

// The lookalike-media node fed by a dataset type ("MATCHING_DATA" feeds "matching"), or
// "Unknown" for any other text.
std::string_view get_lookalike_media_node_names_from_data_lab_data_type(std::string_view data_type);

}  // namespace vob::data_lab
