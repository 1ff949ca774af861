// Validation nodes of the generations that validate with the maker's package qj_validation
// (generations 8 to 15). For one dataset X, read from the output of node Y, they append:
//
//   shared, once per element list:
//     the five nodes of the Python environment E (python_env.hpp) with the package pin
//     "__validation_script"   static: the runner (run_validation.py)
//     "__validation_check"    static: the gate (check_validation.py)
//   per dataset, in this order:
//     X_validation_args       static: the run options (args.json); its node is named X_validation_config
//     X_validation_config     static: the column and table rules (validation_config)
//     X_validation            container: runs the package in E; output: the dataset, types, report
//     X_validation_log        container: the log of X_validation
//     X_validation_report     container: the report of X_validation
//     X_validation_check      container: succeeds only when the report's outcome is PASSED
//
// The generations differ only in data, held by a PackageValidationPolicy: the package pin and the
// environment (one per dataset, E = X_validation, or one shared by all datasets,
// E = "__validation_python_env").
//
// Shared nodes are found in the list by identifier. A node found under one of those identifiers
// must be the node these builders make (apart from its enclave specification), and a dataset's
// own nodes may not take a shared identifier: anything else is refused, so that no other node
// can stand in for the runner, the gate or the environment they run in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vob/base/error.hpp"
#include "vob/json/json.hpp"
#include "vob/models/validation_config.hpp"
#include "vob/validation/dataset.hpp"
#include "vob/validation/nodes.hpp"

namespace vob::validation {

inline constexpr std::string_view SHARED_VALIDATION_ENV_ID = "__validation_python_env";

// "__validation_python_env_env_report": the node that publishes the build report of the shared
// environment.
std::string get_validation_env_report_id();

// The run options of one dataset, written to X_validation_args as
// {"should_write_parquet":..,"force_spark_validation":..,"should_drop_invalid_rows":..}.
struct ValidationRunOptions {
    bool should_write_parquet = false;
    bool force_spark_validation = false;
    bool should_drop_invalid_rows = false;
    friend bool operator==(const ValidationRunOptions&, const ValidationRunOptions&) = default;
};

constexpr auto describe(json::For<ValidationRunOptions>) {
    using T = ValidationRunOptions;
    return json::record<T>("ValidationRunOptions", json::required("should_write_parquet", &T::should_write_parquet),
                           json::required("force_spark_validation", &T::force_spark_validation),
                           json::required("should_drop_invalid_rows", &T::should_drop_invalid_rows));
}

enum class EnvironmentScope {
    PerDataset,  // E = X_validation, looked for by its activation script alone
    Shared,      // E = "__validation_python_env"; both or neither of its create and activation nodes
};

struct PackageValidationPolicy {
    std::string_view requirements_path;  // below resources/: the pins installed into the environment
    EnvironmentScope environment = EnvironmentScope::Shared;
};

namespace policies {
using enum EnvironmentScope;

inline constexpr PackageValidationPolicy v8{"scripts/validation/v8/requirements.txt", PerDataset};
inline constexpr PackageValidationPolicy v9{"scripts/validation/v9/requirements.txt", Shared};
inline constexpr PackageValidationPolicy v10{"scripts/validation/v10/requirements.txt", Shared};
inline constexpr PackageValidationPolicy v11{"scripts/validation/v11/requirements.txt", Shared};
inline constexpr PackageValidationPolicy v12{"scripts/validation/v12/requirements.txt", Shared};
inline constexpr PackageValidationPolicy v13{"scripts/validation/v13/requirements.txt", Shared};
inline constexpr PackageValidationPolicy v14{"scripts/validation/v14/requirements.txt", Shared};
inline constexpr PackageValidationPolicy v15{"scripts/validation/v15/requirements.txt", Shared};

// Every generation with a shared environment: a list may hold the environment of any of them.
inline constexpr std::array shared_environment_generations{v9, v10, v11, v12, v13, v14, v15};
}  // namespace policies

// Appends the validation nodes of `dataset` (read from the output of its input node, which may be
// the dataset itself) with all three of its switches, looking shared nodes up in its index when it
// names one. Nothing is appended when it fails.
error::Result<void> add_package_validation_nodes(const PackageValidationPolicy& policy, Elements& elements,
                                                 const ValidatedDataset& dataset);

// The `add_nodes_for_validation` of one generation.
struct PackageValidationBuilder {
    PackageValidationPolicy policy;

    error::Result<void> operator()(Elements& elements, const ValidatedDataset& dataset) const {
        return add_package_validation_nodes(policy, elements, dataset);
    }
};

}  // namespace vob::validation
