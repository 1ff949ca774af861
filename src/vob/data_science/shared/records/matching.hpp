// The payload of a `match` node (two tables joined by the embedded matching script) and the
// configuration file the script reads, built from the node's `config` text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/json/json.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::shared {

// A JSON-logic match query: {"or":[...]}, {"==":[...]}, {"and":[...]} or {"var":"column"}.
struct Expr : std::variant<std::vector<Expr>, std::vector<Expr>, std::vector<Expr>, std::string> {
    using variant::variant;

    static constexpr std::size_t or_index = 0;
    static constexpr std::size_t equals_index = 1;
    static constexpr std::size_t and_index = 2;
    static constexpr std::size_t var_index = 3;

    static Expr any_of(std::vector<Expr> operands) {
        return Expr(std::in_place_index<or_index>, std::move(operands));
    }
    static Expr equals(std::vector<Expr> operands) {
        return Expr(std::in_place_index<equals_index>, std::move(operands));
    }
    static Expr all_of(std::vector<Expr> operands) {
        return Expr(std::in_place_index<and_index>, std::move(operands));
    }
    static Expr var(std::string column) {
        return Expr(std::in_place_index<var_index>, std::move(column));
    }
};

constexpr auto describe(json::For<Expr>) {
    return json::tagged<Expr>("Expr", json::newtype<Expr::or_index>("or"),
                              json::newtype<Expr::equals_index>("=="),
                              json::newtype<Expr::and_index>("and"),
                              json::newtype<Expr::var_index>("var"));
}

struct MatchingComputationNode {
    std::string static_content_specification_id;
    std::string specification_id;
    std::string output;  // carried and written back; not used by the compilers
    std::vector<std::string> dependencies;
    std::string config;  // a JSON document held as text, read only when the node is compiled
    bool enable_logs_on_error = false;
    bool enable_logs_on_success = false;
    friend bool operator==(const MatchingComputationNode&, const MatchingComputationNode&) = default;
};

constexpr auto describe(json::For<MatchingComputationNode>) {
    using T = MatchingComputationNode;
    return json::record<T>(
        "MatchingComputationNode",
        json::required("staticContentSpecificationId", &T::static_content_specification_id),
        json::required("specificationId", &T::specification_id), json::required("output", &T::output),
        json::required("dependencies", &T::dependencies), json::required("config", &T::config),
        json::required("enableLogsOnError", &T::enable_logs_on_error),
        json::required("enableLogsOnSuccess", &T::enable_logs_on_success));
}

// The matching script's settings ("matching_node_config.json"). Only `query` is read; the
// noise and rounding constants are fixed by the compiler and the paths set by the node
// compilers, so reading leaves them at the values below whatever the text says.
struct MatchingComputeNodeConfig {
    static constexpr std::int16_t default_round = 100;
    static constexpr std::int8_t default_epsilon = 1;
    static constexpr std::int8_t default_sensitivity = 10;

    Expr query;
    std::int16_t round = default_round;
    std::int8_t epsilon = default_epsilon;
    std::int8_t sensitivity = default_sensitivity;
    std::vector<std::string> dependency_paths;

    // Reads the node's `config` text as one whole document; any fault is "Failed to deserialise
    // Match node config".
    static error::Result<MatchingComputeNodeConfig> try_from(const MatchingComputationNode& node);
    void set_dependency_paths(std::vector<std::string> paths) { dependency_paths = std::move(paths); }

    friend bool operator==(const MatchingComputeNodeConfig&, const MatchingComputeNodeConfig&) = default;
};

constexpr auto describe(json::For<MatchingComputeNodeConfig>) {
    using T = MatchingComputeNodeConfig;
    return json::record<T>(
        "MatchingComputeNodeConfig", json::required("query", &T::query),
        json::defaulted("round", &T::round, [] { return T::default_round; }).write_only(),
        json::defaulted("epsilon", &T::epsilon, [] { return T::default_epsilon; }).write_only(),
        json::defaulted("sensitivity", &T::sensitivity, [] { return T::default_sensitivity; })
            .write_only(),
        json::defaulted("dependency_paths", &T::dependency_paths).write_only());
}

}  // namespace vob::data_science::shared

// Read and written by every node model; compiled once, in shared/records/computations.cpp.
VOB_JSON_EXTERN(vob::data_science::shared::MatchingComputationNode);
