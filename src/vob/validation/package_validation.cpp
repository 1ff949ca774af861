#include "vob/validation/package_validation.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <iterator>
#include <utility>
#include <variant>
#include <vector>

#include "vob/resources/resource.hpp"
#include "vob/validation/python_env.hpp"

namespace vob::validation {

namespace cc = proto::compute_container;
using error::fail;
using error::Result;

namespace {

constexpr std::string_view RUNNER_SCRIPT = "scripts/validation/v8/run_validation.py";

// The embedded files the builder serves, looked up once: they do not change while the library is
// loaded, and a compile looks them up again for every table.
struct SharedFiles {
    std::string_view runner = resources::get(RUNNER_SCRIPT);
    std::string_view creation = resources::get("scripts/env/env_creation.py");
    std::string_view activation = resources::get("scripts/env/env_activation.sh");
    // The package pins of the generations that share the environment, in their order.
    std::array<std::string_view, policies::shared_environment_generations.size()> pins = [] {
        std::array<std::string_view, policies::shared_environment_generations.size()> found{};
        for (std::size_t i = 0; i < found.size(); ++i) {
            found[i] = resources::get(policies::shared_environment_generations[i].requirements_path);
        }
        return found;
    }();
};

const SharedFiles& shared_files() {
    static const SharedFiles files;
    return files;
}

// The shared environment found in the list is one that a validation generation built: its
// five nodes are present and each is the node the environment builders make, with the package
// pin of one of the generations that share it.
Result<void> check_shared_environment(const ElementsUnder& found, const PythonEnvIds& ids) {
    // The two containers as the builders make them; the comparison leaves out the enclave they
    // run under, so one pair, built on first use, serves every list and every dataset.
    static const auto containers = python_env_containers(SHARED_VALIDATION_ENV_ID, {}, std::nullopt, std::nullopt);
    const auto serves = [](std::string_view id, std::string_view content) {
        return [=](const ConfigurationElement& element) { return same_static_content_on_any_enclave(element, id, content); };
    };
    const SharedFiles& files = shared_files();
    const auto pinned = [&](const ConfigurationElement& element) {
        return std::ranges::any_of(files.pins, [&](std::string_view pins) {
            return same_static_content_on_any_enclave(element, ids.requirements, pins);
        });
    };
    const auto same_as = [](const ConfigurationElement& expected) {
        return [&expected](const ConfigurationElement& element) { return same_node_on_any_enclave(element, expected); };
    };
    // `what` names the check: the expected node, or the file (or pins) the node must serve.
    const auto check = [&](const std::string& id, const void* what, const auto& genuine) -> Result<void> {
        if (!found.contains(id)) {
            return fail("The python environment for the validation was not constructed correctly. The node '" + id +
                        "' is missing");
        }
        if (!found.all_genuine(id, what, genuine)) return fail(reserved_id_taken(id));
        return {};
    };
    Result<void> checked = check(ids.creation_script, files.creation.data(), serves(ids.creation_script, files.creation));
    if (checked) checked = check(ids.requirements, &files.pins, pinned);
    if (checked) checked = check(ids.create, &containers[0], same_as(containers[0]));
    if (checked) checked = check(ids.report, &containers[1], same_as(containers[1]));
    if (checked) {
        checked = check(ids.activation_script, files.activation.data(), serves(ids.activation_script, files.activation));
    }
    return checked;
}

// The shared environment's five nodes with the package pins of the generation I of those that
// share it, built for no enclave on first use: a compile copies them onto its enclaves instead of
// building them again.
using SharedEnvironment = PrebuiltPythonEnv;

template <std::size_t I>
const SharedEnvironment& prebuilt_environment() {
    static const SharedEnvironment built = prebuild_python_env(SHARED_VALIDATION_ENV_ID, shared_files().pins[I]);
    return built;
}

// The shared environment of `policy`'s generation, built for no enclave; null for a generation
// without one.
const SharedEnvironment* shared_environment_of(const PackageValidationPolicy& policy) {
    const auto& generations = policies::shared_environment_generations;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        const SharedEnvironment* found = nullptr;
        (void)((generations[I].requirements_path == policy.requirements_path ? (found = &prebuilt_environment<I>(), true)
                                                                              : false) ||
               ...);
        return found;
    }(std::make_index_sequence<generations.size()>{});
}

}  // namespace

std::string get_validation_env_report_id() {
    return validation::get_env_report_id(SHARED_VALIDATION_ENV_ID);
}

Result<void> add_package_validation_nodes(const PackageValidationPolicy& policy, Elements& elements,
                                          const ValidatedDataset& dataset) {
    const auto& [leaf_id, input_node_id, config, static_enclave, python_enclave, switches, indexed] = dataset;
    const ValidationRunOptions options{switches.write_parquet, switches.force_spark, switches.drop_invalid_rows};
    const std::string args_id = node_id(leaf_id, "_validation_args");
    const std::string config_id = node_id(leaf_id, "_validation_config");
    const std::string validation_id = node_id(leaf_id, "_validation");
    ValidationOutputIds output_ids = validation_output_ids(leaf_id);

    const bool shared_environment = policy.environment == EnvironmentScope::Shared;
    const std::string_view env_id = shared_environment ? SHARED_VALIDATION_ENV_ID : std::string_view(validation_id);
    // The shared environment's ids are the same for every dataset: formed once.
    static const PythonEnvIds shared_env = python_env_ids(SHARED_VALIDATION_ENV_ID);
    const PythonEnvIds own_env = shared_environment ? PythonEnvIds{} : python_env_ids(env_id);
    const PythonEnvIds& env = shared_environment ? shared_env : own_env;

    // A dataset's own nodes never take the identifier of a shared node.
    const std::string_view shared_ids[] = {VALIDATION_SCRIPT_ID, VALIDATION_CHECK_ID, env.creation_script,
                                           env.requirements, env.create, env.report, env.activation_script};
    const std::string_view own_ids[] = {args_id,           config_id,           validation_id,
                                        output_ids.log, output_ids.report, output_ids.check};
    if (auto refused = refuse_shared_ids(leaf_id, own_ids, shared_ids); !refused) return refused;

    // The environment: reused when present, otherwise built here.
    const ElementsUnder found(elements, shared_ids, indexed);
    const bool has_activation = found.contains(env.activation_script);
    if (shared_environment && has_activation != found.contains(env.create)) {
        return fail(
            "The python environment for the validation was not constructed correctly. The environment needs to "
            "have both a creation and an activation node!");
    }
    const bool build_environment = !has_activation;
    if (build_environment) {
        for (const std::string* id : {&env.creation_script, &env.requirements, &env.create, &env.report}) {
            if (found.contains(*id)) return fail(reserved_id_taken(*id));
        }
    } else if (shared_environment) {
        if (auto checked = check_shared_environment(found, env); !checked) return checked;
    } else {
        const std::string_view activation = shared_files().activation;
        if (!found.all_genuine(env.activation_script, activation.data(), [&](const ConfigurationElement& element) {
                return same_static_content_on_any_enclave(element, env.activation_script, activation);
            })) {
            return fail(reserved_id_taken(env.activation_script));
        }
    }

    // The runner and the gate: reused when present, otherwise added here.
    auto shared_scripts = missing_shared_scripts(found, shared_files().runner, static_enclave);
    if (!shared_scripts) return std::unexpected(std::move(shared_scripts.error()));

    // Everything is checked: from here on the nodes are appended.
    const auto* prebuilt = shared_environment ? shared_environment_of(policy) : nullptr;
    if (build_environment && prebuilt) {
        append_prebuilt_python_env(*prebuilt, elements, static_enclave, python_enclave);
    } else if (build_environment) {
        namespace env_nodes = validation;
        if (auto created = env_nodes::add_python_env_creation(
                env_id, elements, resources::get(policy.requirements_path), static_enclave.specification_id,
                static_enclave.protocol, python_enclave.specification_id, python_enclave.protocol, std::nullopt,
                std::nullopt);
            !created) {
            return std::unexpected(std::move(created.error()));
        }
        if (auto activated = env_nodes::add_python_env_activation(env_id, elements, static_enclave.specification_id,
                                                                  static_enclave.protocol);
            !activated) {
            return activated;
        }
    }
    std::ranges::move(*shared_scripts, std::back_inserter(elements));

    elements.push_back(static_content_node(args_id, config_id, json::to_text(options), static_enclave));
    elements.push_back(static_content_node(config_id, models::validation_config::to_runner_text(config), static_enclave));

    // The runner's container: the package's runner started in the environment, the input mounted
    // with the runner, the configuration and the arguments. Its dependencies are the input first,
    // then the runner, the configuration, the arguments and the environment.
    thread_local ContainerShape runner = [] {
        std::vector<cc::MountPoint> mounts{
            {"run_validation.py", {}}, {"validation_config", {}}, {"input_data", {}}, {"args.json", {}}};
        std::vector<std::string> command = validation::get_python_command({}, {}, "run_validation.py", mounts);
        return ContainerShape(cc::StaticImage{.command = std::move(command),
                                              .mount_points = std::move(mounts),
                                              .enable_logs_on_error = true,
                                              .enable_logs_on_success = true});
    }();
    const std::string_view mounted[] = {VALIDATION_SCRIPT_ID, config_id, input_node_id, args_id, env.create,
                                        env.activation_script};
    static constexpr std::size_t input_first[] = {2, 0, 1, 3, 4, 5};
    elements.push_back(runner.node(validation_id, mounted, python_enclave, input_first));

    append_validation_output_nodes(elements, validation_id, std::move(output_ids), true, python_enclave);
    return {};
}

}  // namespace vob::validation
