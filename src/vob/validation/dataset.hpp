// The one record every validation builder takes: the dataset it adds the nodes of, and how.
//
//   validation::add_nodes_v15(elements, {.leaf_id = x, .input_node_id = y, .config = rules,
//                                        .static_enclave = s, .python_enclave = p,
//                                        .switches = {.force_spark = true}});
#pragma once

#include <string_view>

#include "vob/models/validation_config.hpp"
#include "vob/validation/nodes.hpp"

namespace vob::validation {

// How a dataset is validated. A generation without a switch leaves it aside (generations.hpp
// says which generation has which).
struct ValidationSwitches {
    bool write_parquet = false;      // the validated dataset written as Parquet instead of CSV
    bool force_spark = false;        // the runner uses Spark whatever the input size
    bool drop_invalid_rows = false;  // rows that break their rules are dropped instead of failing
};

struct ValidatedDataset {
    std::string_view leaf_id;                           // X: the dataset's nodes are named after it
    std::string_view input_node_id;                     // the node supplying it (may be X itself)
    const models::validation_config::ValidationConfig& config;  // the column and table rules
    Enclave static_enclave;                             // runs the static-content nodes
    Enclave python_enclave;                             // runs the container nodes
    ValidationSwitches switches{};
    IndexedBy indexed{};  // the list's index, when the caller keeps one
};

}  // namespace vob::validation
