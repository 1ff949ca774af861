/*
 * Maps each data-lab node kind to its identifier, picking the media-style name when the feature
 * flags contain the media-names flag, and maps a dataset type to the lookalike-media node it
 * feeds. Both are fixed-table lookups.
 */
#include "vob/data_lab/nodes.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace vob::data_lab {
namespace {

constexpr std::string_view media_node_names_flag = "MDCR_DATA_NODE_NAMES";

struct NodeIds {
    std::string_view with_flag;
    std::string_view without_flag;
};

// Indexed by the node kind less one.
constexpr std::array<NodeIds, 5> node_ids{{
    {"matching", "dataset_users"},
    {"segments", "dataset_segments"},
    {"demographics", "dataset_demographics"},
    {"embeddings", "dataset_embeddings"},
    {"publisher_data_statistics", "publisher_data_statistics"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> lookalike_node_names{{
    {"MATCHING_DATA", "matching"},
    {"SEGMENTS_DATA", "segments"},
    {"DEMOGRAPHICS_DATA", "demographics"},
    {"EMBEDDINGS_DATA", "embeddings"},
}};

}  // namespace

std::string_view get_data_lab_node_id(DataLabNode node, std::span<const std::string> flags) {
    // Node values run 1 to 5, so subtracting one indexes the five entries, e.g. Segments (2) reads
    // entry 1, "segments" or "dataset_segments".
    const NodeIds& ids = node_ids[static_cast<std::size_t>(node) - 1];
    // The flag must match one list entry exactly; an empty list gives the "dataset_*" names.
    const bool media_names = std::ranges::find(flags, media_node_names_flag) != flags.end();
    return media_names ? ids.with_flag : ids.without_flag;
}

std::string_view get_lookalike_media_node_names_from_data_lab_data_type(std::string_view data_type) {
    for (const auto& [type, name] : lookalike_node_names) {
        if (type == data_type) return name;
    }
    // Comparison is exact and case-sensitive, so "matching_data" or empty text also lands here.
    return "Unknown";
}

}  // namespace vob::data_lab
