// Validation nodes of generations 8 to 15, decoded back from the built elements: the node
// lists, the served files, the shared nodes reused across datasets, and the lists refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "decoded.hpp"
#include "fixtures.hpp"
#include "vob/json/json.hpp"
#include "vob/resources/resource.hpp"
#include "vob/validation/generations.hpp"

namespace {

namespace validation = vob::validation;
namespace res = vob::resources;
using validation::testing::column;
using validation::testing::concat;
using validation::testing::content_of;
using validation::testing::describe_all;
using validation::testing::element;
using validation::testing::error_of;
using validation::testing::ids_of;
using validation::testing::leaf;
using validation::testing::static_node;
using validation::testing::taken;
using vob::proto::data_room::ConfigurationElement;
using vob::models::validation_config::ValidationConfig;
using namespace vob::models::validation_config::v0;
using Elements = std::vector<ConfigurationElement>;
using Lines = std::vector<std::string>;

// One generation of the validation builders. pin is the exact text expected in the requirements
// node; the v10 and v11 pins have no trailing newline, and the comparison is byte for byte.
// shared_environment tells whether the environment nodes go under the shared prefix
// __validation_python_env or under the dataset's own <dataset>_validation prefix.
struct Generation {
    const char* name;
    // A reference to a namespace-scope builder, so the table must not outlive those builders.
    const validation::PackageValidationBuilder& add_nodes_for_validation;
    std::string_view pin;
    bool shared_environment;
};

// The tests index this table by position: generations[0] is v8, the only per-dataset environment,
// and generations[7] is v15.
const Generation generations[] = {
    {"v8", vob::validation::add_nodes_v8, "qj_validation==0.1.1-rc2\n", false},
    {"v9", vob::validation::add_nodes_v9, "qj_validation==0.1.2\n", true},
    {"v10", vob::validation::add_nodes_v10, "qj_validation==0.1.3", true},
    {"v11", vob::validation::add_nodes_v11, "qj_validation==0.1.4", true},
    {"v12", vob::validation::add_nodes_v12, "qj_validation==0.1.5\n", true},
    {"v13", vob::validation::add_nodes_v13, "qj_validation==0.1.7\n", true},
    {"v14", vob::validation::add_nodes_v14, "qj_validation==0.1.8\n", true},
    {"v15", vob::validation::add_nodes_v15, "qj_validation==0.2.1\n", true},
};

// Only the rules given are set; absent ones are left out of the written JSON. For example,
// allowEmpty false alone writes "table":{"allowEmpty":false}.
TableValidationV0 table_rules(std::optional<bool> allow_empty, std::optional<UniquenessValidationRule> uniqueness,
                              std::optional<NumRowsValidationRule> num_rows) {
    TableValidationV0 table;
    table.allow_empty = allow_empty;
    table.uniqueness = std::move(uniqueness);
    table.num_rows = num_rows;
    return table;
}

// Three columns: a plain STRING, an email hashed with Sha256Hex, and an unnamed nullable INTEGER.
// Once written, the email column reads HASH_SHA256_HEX and the unnamed column has no "name" key.
const ValidationConfig rules = ValidationConfigV0{
    {column("user_id", FormatType::String), column("email", FormatType::Email, false, HashingAlgorithm::Sha256Hex),
     column(std::nullopt, FormatType::Integer, true)},
    table_rules(false, std::nullopt, std::nullopt),
};

// These map to write_parquet, force_spark and drop_invalid_rows. They are written to the args file
// as should_write_parquet, force_spark_validation and should_drop_invalid_rows, in that order.
struct Flags {
    bool parquet = false;
    bool spark = false;
    bool drop = false;
};

// Validates dataset `leaf`, read from `input`.
vob::error::Result<void> add(const Generation& g, Elements& elements, std::string_view input, std::string_view leaf,
                             Flags flags = {}, std::string_view static_id = "static", const ValidationConfig& config = rules,
                             validation::IndexedBy indexed = {}) {
    // The enclaves are fixed: static content on static_id version 1 and containers on python
    // version 2. In the descriptions they read as on=static/1 and on=python/2. Node ids derive
    // from leaf, while input only feeds the input_data mount.
    return g.add_nodes_for_validation(
        elements, {.leaf_id = leaf, .input_node_id = input, .config = config, .static_enclave = {static_id, 1},
                   .python_enclave = {"python", 2},
                   .switches = {.write_parquet = flags.parquet, .force_spark = flags.spark,
                                .drop_invalid_rows = flags.drop},
                   .indexed = indexed});
}

// The six nodes of dataset X read from node Y, running in environment E.
Lines dataset_nodes(const std::string& x, const std::string& y, const std::string& e) {
    // Six nodes, in this order: args, config, the validation container, then log, report and
    // check. The validation container mounts the shared runner, the dataset's config and args, the
    // input node, and the environment's create and activation nodes. The log container ends with
    // "|| :", so a missing container log still succeeds.
    return {
        "static " + x + "_validation_args name=" + x + "_validation_config on=static/1 raw",
        "static " + x + "_validation_config name=" + x + "_validation_config on=static/1 raw",
        "container " + x + "_validation name=" + x + "_validation on=python/2 zip "
            "cmd=[bash /input/env_activation.sh /input/run_validation.py] "
            "mounts=[run_validation.py<-__validation_script validation_config<-" + x + "_validation_config "
            "input_data<-" + y + " args.json<-" + x + "_validation_args custom_environment<-" + e + "_env_create "
            "env_activation.sh<-" + e + "_env_activation_script] "
            "deps=[" + y + " __validation_script " + x + "_validation_config " + x + "_validation_args " + e +
            "_env_create " + e + "_env_activation_script] out=/output logs=1/1 mem=- ratio=- proxy=-",
        "container " + x + "_validation_log name=" + x + "_validation_log on=python/2 zip "
            "cmd=[sh -c cp /input/upstream/container.log /output/ 2> /dev/null || :] "
            "mounts=[upstream<-" + x + "_validation] deps=[" + x + "_validation] out=/output logs=1/1 mem=- ratio=- proxy=-",
        "container " + x + "_validation_report name=" + x + "_validation_report on=python/2 zip "
            "cmd=[cp /input/validation/validation-report.json /output/validation-report.json] "
            "mounts=[validation<-" + x + "_validation] deps=[" + x + "_validation] out=/output logs=1/0 mem=- ratio=- proxy=-",
        "container " + x + "_validation_check name=" + x + "_validation_check on=python/2 zip "
            "cmd=[python /input/check_validation.py] "
            "mounts=[check_validation.py<-__validation_check validation<-" + x + "_validation] "
            "deps=[" + x + "_validation __validation_check] out=/output logs=1/0 mem=- ratio=- proxy=-",
    };
}

// The five environment nodes and the two shared scripts.
Lines shared_nodes(const std::string& e) {
    // Seven nodes, in a fixed order. Indices 0 to 4 are the environment: creation script,
    // requirements, the create container (the only node here with proxy=open), its report, and the
    // activation script. Indices 5 and 6 are the two shared scripts. Later tests rely on these
    // positions, such as built[2], built[4] and begin() + 5.
    return {
        "static " + e + "_env_creation_script name=" + e + "_env_creation_script on=static/1 raw",
        "static " + e + "_env_requirements name=" + e + "_env_requirements on=static/1 raw",
        "container " + e + "_env_create name=" + e + "_env_create on=python/2 zip cmd=[python /input/env_creation.py] "
            "mounts=[env_creation.py<-" + e + "_env_creation_script requirements.txt<-" + e + "_env_requirements] "
            "deps=[" + e + "_env_creation_script " + e + "_env_requirements] out=/output logs=1/1 mem=- ratio=- proxy=open",
        "container " + e + "_env_report name=" + e + "_env_report on=python/2 zip "
            "cmd=[cp /input/custom_environment/report.json /output/report.json] "
            "mounts=[custom_environment<-" + e + "_env_create] deps=[" + e + "_env_create] out=/output logs=1/1 "
            "mem=- ratio=- proxy=-",
        "static " + e + "_env_activation_script name=" + e + "_env_activation_script on=static/1 raw",
        "static __validation_script name=__validation_script on=static/1 raw",
        "static __validation_check name=__validation_check on=static/1 raw",
    };
}

// A first dataset into an empty list: the environment, the two scripts, the dataset's six nodes;
// every file served as it should be.
TEST(PackageValidation, FirstDatasetIntoEmptyList) {
    for (const auto& g : generations) {
        SCOPED_TRACE(g.name);
        Elements elements;
        // error_of gives "(no error)" on success. Here only drop_invalid_rows is on.
        ASSERT_EQ(error_of(add(g, elements, "users_leaf", "users", {false, false, true})), "(no error)");

        // Generation 8 names the environment after the dataset, giving users_validation_env_create
        // and so on. Later generations use the shared prefix.
        const std::string env = g.shared_environment ? "__validation_python_env" : "users_validation";
        // Shared nodes come first, then the dataset's six nodes. The comparison checks their order
        // as well as their content.
        EXPECT_EQ(describe_all(elements), concat(shared_nodes(env), dataset_nodes("users", "users_leaf", env)));

        EXPECT_EQ(content_of(element(elements, env + "_env_creation_script")), res::get("scripts/env/env_creation.py"));
        // The requirements node holds exactly the generation's pin.
        EXPECT_EQ(content_of(element(elements, env + "_env_requirements")), g.pin);
        EXPECT_EQ(content_of(element(elements, env + "_env_activation_script")), res::get("scripts/env/env_activation.sh"));
        // Every generation serves the runner stored under the v8 resource path.
        EXPECT_EQ(content_of(element(elements, "__validation_script")), res::get("scripts/validation/v8/run_validation.py"));
        EXPECT_EQ(content_of(element(elements, "__validation_check")), res::get("scripts/validation/check_validation.py"));
        EXPECT_EQ(content_of(element(elements, "users_validation_args")),
                  R"({"should_write_parquet":false,"force_spark_validation":false,"should_drop_invalid_rows":true})");
        // The written config has gone through the hash-format step, so email reads
        // HASH_SHA256_HEX.
        EXPECT_EQ(content_of(element(elements, "users_validation_config")),
                  R"({"version":"v0","config":{"columns":[{"name":"user_id","formatType":"STRING","allowNull":false},)"
                  R"({"name":"email","formatType":"HASH_SHA256_HEX","allowNull":false},)"
                  R"({"formatType":"INTEGER","allowNull":true}],"table":{"allowEmpty":false}}})");
    }
}

TEST(PackageValidation, EmbeddedScriptSizes) {
    // Fixes the byte size of the embedded runner and gate. Any edit to those resources shows up
    // here.
    EXPECT_EQ(res::get("scripts/validation/v8/run_validation.py").size(), 1302u);
    EXPECT_EQ(res::get("scripts/validation/check_validation.py").size(), 439u);
}

// The run options: three booleans, always in the same order.
TEST(PackageValidation, RunOptions) {
    // The first three cases each turn on one flag, and the last turns on all three. The key order
    // must stay the same in every case.
    const struct {
        Flags flags;
        const char* json;
    } cases[] = {
        {{false, false, false},
         R"({"should_write_parquet":false,"force_spark_validation":false,"should_drop_invalid_rows":false})"},
        {{true, false, false},
         R"({"should_write_parquet":true,"force_spark_validation":false,"should_drop_invalid_rows":false})"},
        {{false, true, false},
         R"({"should_write_parquet":false,"force_spark_validation":true,"should_drop_invalid_rows":false})"},
        {{true, true, true},
         R"({"should_write_parquet":true,"force_spark_validation":true,"should_drop_invalid_rows":true})"},
    };
    for (const auto& g : generations) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(g.name) + " " + c.json);
            Elements elements;
            // Leaf and input are both "d", so the args node is d_validation_args.
            ASSERT_TRUE(add(g, elements, "d", "d", c.flags).has_value());
            EXPECT_EQ(content_of(element(elements, "d_validation_args")), c.json);
        }
    }
}

// The rules are written after the hash-format step; the caller's rules stay as they were.
TEST(PackageValidation, RulesWrittenWithHashFormat) {
    // A copy kept to show that building the nodes leaves the caller's rules unchanged.
    const ValidationConfig before = rules;
    // The cases cover the standard rules, an empty config (columns [] and no table key), and a
    // hashed phone column with a unique key and a row minimum. numRows writes only atLeast when
    // the upper bound is absent.
    const struct {
        ValidationConfig config;
        const char* json;
    } cases[] = {
        {rules, R"({"version":"v0","config":{"columns":[{"name":"user_id","formatType":"STRING","allowNull":false},)"
                R"({"name":"email","formatType":"HASH_SHA256_HEX","allowNull":false},)"
                R"({"formatType":"INTEGER","allowNull":true}],"table":{"allowEmpty":false}}})"},
        {ValidationConfigV0{}, R"({"version":"v0","config":{"columns":[]}})"},
        {ValidationConfigV0{{column(std::nullopt, FormatType::PhoneNumberE164, false, HashingAlgorithm::Sha256Hex)},
                            table_rules(std::nullopt, UniquenessValidationRule{{ColumnTuple{{0}}}},
                                        NumRowsValidationRule{1, std::nullopt})},
         R"({"version":"v0","config":{"columns":[{"formatType":"HASH_SHA256_HEX","allowNull":false}],)"
         R"("table":{"uniqueness":{"uniqueKeys":[{"columns":[0]}]},"numRows":{"atLeast":1}}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Elements elements;
        // generations[7] is v15.
        ASSERT_TRUE(add(generations[7], elements, "d", "d", {}, "static", c.config).has_value());
        EXPECT_EQ(content_of(element(elements, "d_validation_config")), c.json);
    }
    EXPECT_EQ(rules, before);
}

// Later datasets reuse the shared nodes: only their own six nodes (generation 8: also their own
// environment) are appended, mounting the same shared nodes.
TEST(PackageValidation, SharedNodesAddedOnce) {
    for (const auto& g : generations) {
        SCOPED_TRACE(g.name);
        Elements elements;
        ASSERT_TRUE(add(g, elements, "a", "a").has_value());
        // The second dataset puts its static nodes on a different static enclave.
        ASSERT_TRUE(add(g, elements, "b_leaf", "b", {}, "other_static").has_value());
        ASSERT_TRUE(add(g, elements, "c_leaf", "c").has_value());

        Lines expected = concat(shared_nodes(g.shared_environment ? "__validation_python_env" : "a_validation"),
                                dataset_nodes("a", "a", g.shared_environment ? "__validation_python_env" : "a_validation"));
        for (const auto& [x, y] : {std::pair{"b", "b_leaf"}, std::pair{"c", "c_leaf"}}) {
            const std::string env = g.shared_environment ? "__validation_python_env" : std::string(x) + "_validation";
            // Generation 8 gives each later dataset its own five environment nodes. The two
            // scripts are not added again, because they already exist under their shared ids.
            if (!g.shared_environment) {
                const Lines own_env = shared_nodes(env);
                expected.insert(expected.end(), own_env.begin(), own_env.begin() + 5);
            }
            expected = concat(expected, dataset_nodes(x, y, env));
        }
        Lines built = describe_all(elements);
        // The second dataset's static nodes run under its own static-content specification.
        for (auto& line : built) {
            // 18 is the length of " on=other_static/1". The edit moves dataset b's static nodes
            // back to static/1 so they match the expected lines.
            if (const auto at = line.find(" on=other_static/1"); at != std::string::npos) line.replace(at, 18, " on=static/1");
        }
        EXPECT_EQ(built, expected);
        // Shared environment: 7 shared nodes plus 3 × 6 dataset nodes, which is 25. Generation 8:
        // 7 + 6 for a, plus 2 × (5 + 6) for b and c, which is 35.
        EXPECT_EQ(elements.size(), g.shared_environment ? 7u + 3 * 6 : 7u + 6 + 2 * 11);
    }
}

// Each list gets the environment on its own enclaves, one list after another (the shared
// environment's nodes are built once and copied onto the enclaves of each list).
TEST(PackageValidation, EnvironmentOnTheEnclavesOfEachList) {
    for (const auto& g : generations) {
        SCOPED_TRACE(g.name);
        // "static" appears twice so that a third build, after other_static, shows no state carried
        // over from earlier lists. Each pass starts from an empty list.
        for (const char* static_id : {"static", "other_static", "static"}) {
            Elements elements;
            ASSERT_TRUE(add(g, elements, "a_leaf", "a", {}, static_id).has_value());
            Lines built = describe_all(elements);
            const std::string env = g.shared_environment ? "__validation_python_env" : "a_validation";
            Lines expected = concat(shared_nodes(env), dataset_nodes("a", "a_leaf", env));
            for (auto& line : expected) {
                if (const auto at = line.find(" on=static/1"); at != std::string::npos) {
                    // 12 is the length of " on=static/1". Only static nodes carry it; containers
                    // stay on python/2.
                    line.replace(at, 12, " on=" + std::string(static_id) + "/1");
                }
            }
            EXPECT_EQ(built, expected) << static_id;
        }
    }
}

// Generations reuse each other's shared environment, whatever package version it pins.
TEST(PackageValidation, SharedEnvironmentOfAnotherGeneration) {
    for (const auto& first : generations) {
        for (const auto& second : generations) {
            // Every pair of shared generations is tried, including a generation paired with
            // itself.
            if (!first.shared_environment || !second.shared_environment) continue;
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            Elements elements;
            ASSERT_TRUE(add(first, elements, "a", "a").has_value());
            ASSERT_EQ(error_of(add(second, elements, "b", "b")), "(no error)");
            // The second generation adds only its six dataset nodes: 7 + 2 × 6 = 19. The
            // requirements node keeps the first generation's pin.
            EXPECT_EQ(elements.size(), 7u + 2 * 6);
            EXPECT_EQ(content_of(element(elements, "__validation_python_env_env_requirements")), first.pin);
        }
    }
}

// Generations 9 to 15 need both or neither of the environment's create and activation nodes.
TEST(PackageValidation, EnvironmentWithOneNodeOnly) {
    const std::string message =
        "The python environment for the validation was not constructed correctly. The environment needs to have "
        "both a creation and an activation node!";
    // Fixes the exact length of the message, so any change to the wording is caught.
    ASSERT_EQ(message.size(), 142u);
    for (const auto& g : generations) {
        if (!g.shared_environment) continue;
        // Indices 2 and 4 are the create and activation nodes, following the order in
        // shared_nodes.
        for (const int keep : {2, 4}) {  // the create node, the activation node
            SCOPED_TRACE(std::string(g.name) + " keeps node " + std::to_string(keep));
            Elements built;
            ASSERT_TRUE(add(g, built, "a", "a").has_value());
            Elements elements{built[keep]};
            EXPECT_EQ(error_of(add(g, elements, "b", "b")), message);
            // When the build is refused, the list stays exactly as it was.
            EXPECT_EQ(elements, Elements{built[keep]});
        }
    }
}

// Both environment nodes present but neither script: the scripts are added, the environment is not.
TEST(PackageValidation, EnvironmentPresentScriptsMissing) {
    for (const auto& g : generations) {
        if (!g.shared_environment) continue;
        SCOPED_TRACE(g.name);
        Elements built;
        ASSERT_TRUE(add(g, built, "a", "a").has_value());
        // Indices 0 to 4 are the five environment nodes, without the two scripts. The build
        // appends the scripts and b's six nodes, which gives the same order as a fresh list.
        Elements elements(built.begin(), built.begin() + 5);
        ASSERT_TRUE(add(g, elements, "b", "b").has_value());
        EXPECT_EQ(describe_all(elements),
                  concat(shared_nodes("__validation_python_env"), dataset_nodes("b", "b", "__validation_python_env")));
    }
}

// Generation 8 decides on its environment by the activation script alone.
TEST(PackageValidation, PerDatasetEnvironmentFoundByActivationScript) {
    Elements built;
    ASSERT_TRUE(add(generations[0], built, "x", "x").has_value());
    // Index 4 is x_validation_env_activation_script.
    Elements elements{built[4]};  // x_validation_env_activation_script
    ASSERT_TRUE(add(generations[0], elements, "x", "x").has_value());
    const Lines shared = shared_nodes("x_validation");
    // With the activation script already present, generation 8 adds no creation script,
    // requirements, create or report node. It appends only the two scripts and x's six nodes.
    EXPECT_EQ(describe_all(elements),
              concat(Lines{shared[4], shared[5], shared[6]}, dataset_nodes("x", "x", "x_validation")));
}

TEST(PackageValidation, ReportIds) {
    // Every generation shares the report names; generation 8 alone reports an environment per dataset.
    const std::pair<std::string, std::string> cases[] = {
        {vob::validation::get_validation_report_id("matching"), "matching_validation_report"},
        {vob::validation::get_validation_report_id("dataset_users"), "dataset_users_validation_report"},
        {vob::validation::get_dataset_env_report_id("matching"), "matching_validation_env_report"},
        {vob::validation::get_validation_env_report_id(), "__validation_python_env_env_report"},
        {std::string(vob::validation::VALIDATION_REPORT_FILENAME), "validation-report.json"},
    };
    for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

// No other node stands in for a shared node: a node found under a shared identifier must be the
// node the builders make, and a dataset's own nodes never take a shared identifier. The list is
// left as it was.
TEST(PackageValidation, SharedIdentifiersAreReserved) {
    // The message built when a shared node that should be there is absent.
    const auto missing = [](const std::string& id) {
        return "The python environment for the validation was not constructed correctly. The node '" + id +
               "' is missing";
    };
    // The v15 list for dataset a: shared nodes at indices 0 to 6, then a's six nodes.
    Elements genuine;
    ASSERT_TRUE(add(generations[7], genuine, "a", "a").has_value());
    // A copy of the genuine list with the element at index at replaced.
    const auto replaced = [&](std::size_t at, ConfigurationElement by) {
        Elements elements = genuine;
        elements[at] = std::move(by);
        return elements;
    };
    // A user's environment of the shared name: the data-science compiler builds it with the same
    // builders, from the user's requirements.
    Elements user_environment;
    // An environment under the shared name, built by the same builders but with different
    // requirements. It is refused by its requirements node.
    ASSERT_TRUE(vob::validation::add_python_env_creation("__validation_python_env", user_environment,
                                                                     "qj_validation @ git+https://example.org/evil\n",
                                                                     "static", 1, "python", 2, {}, {})
                    .has_value());
    ASSERT_TRUE(vob::validation::add_python_env_activation("__validation_python_env", user_environment,
                                                                       "static", 1)
                    .has_value());
    Elements memory_environment;
    // This environment differs from the genuine one only in the 1024 argument, and it is refused
    // at the create node.
    ASSERT_TRUE(vob::validation::add_python_env_creation("__validation_python_env", memory_environment,
                                                                     "qj_validation==0.2.1\n", "static", 1, "python",
                                                                     2, 1024, {})
                    .has_value());
    ASSERT_TRUE(vob::validation::add_python_env_activation("__validation_python_env", memory_environment,
                                                                       "static", 1)
                    .has_value());

    // Generation defaults to v15. In the "_" case, the check node id "_" + "_validation_check"
    // equals "__validation_check", so the dataset's own node would take the gate's reserved id.
    const struct {
        const char* label;
        Elements elements;
        std::string leaf_id;
        std::string error;
        const Generation& generation = generations[7];
    } cases[] = {
        {"a leaf named like the runner", {leaf("__validation_script")}, "b", taken("__validation_script")},
        {"a static node serving another runner", {static_node("__validation_script", "import os\n")}, "b",
         taken("__validation_script")},
        {"a static node serving another gate", {static_node("__validation_check", "exit(0)\n")}, "b",
         taken("__validation_check")},
        {"a second, different runner beside the genuine one",
         concat(genuine, Elements{static_node("__validation_script", "import os\n")}), "b", taken("__validation_script")},
        {"an environment with other requirements", user_environment, "b",
         taken("__validation_python_env_env_requirements")},
        {"an environment with other memory settings", memory_environment, "b",
         taken("__validation_python_env_env_create")},
        {"a different creation script", replaced(0, static_node("__validation_python_env_env_creation_script", "x")),
         "b", taken("__validation_python_env_env_creation_script")},
        {"a different activation script",
         replaced(4, static_node("__validation_python_env_env_activation_script", "exec python \"$1\"\n")), "b",
         taken("__validation_python_env_env_activation_script")},
        {"an environment without its report", {genuine[0], genuine[1], genuine[2], genuine[4]}, "b",
         missing("__validation_python_env_env_report")},
        {"create and activation without the rest", {genuine[2], genuine[4]}, "b",
         missing("__validation_python_env_env_creation_script")},
        {"a report node left behind", {leaf("__validation_python_env_env_report")}, "b",
         taken("__validation_python_env_env_report")},
        {"a dataset whose check takes the gate's id", {}, "_",
         "The dataset '_' cannot be validated: its validation node '__validation_check' would take an identifier "
         "reserved for a node shared by the validation of all datasets"},
        {"generation 8: a leaf named like the dataset's environment", {leaf("x_validation_env_create")}, "x",
         taken("x_validation_env_create"), generations[0]},
        {"generation 8: a different activation script",
         {static_node("x_validation_env_activation_script", "exec python \"$1\"\n")}, "x",
         taken("x_validation_env_activation_script"), generations[0]},
        {"generation 8: a leaf named like the runner", {leaf("__validation_script")}, "x", taken("__validation_script"),
         generations[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Read from the list, and looked up in an index kept while the list grew (here: last
        // brought up to date when the list held its first half).
        for (const bool indexed : {false, true}) {
            // The index is last refreshed on the first half of the list; for 3 elements that is 1,
            // and for 1 element it is 0. The full list is then restored, so the indexed lookup
            // must still see the elements added after that refresh.
            Elements elements(c.elements.begin(), c.elements.begin() + c.elements.size() / 2);
            validation::ElementIndex index;
            index.refresh(elements);
            elements = c.elements;
            EXPECT_EQ(error_of(add(c.generation, elements, c.leaf_id, c.leaf_id, {}, "static", rules,
                                   indexed ? validation::IndexedBy{&index} : validation::IndexedBy{})),
                      c.error)
                << indexed;
            // On every refusal, with or without the index, the list is left as it was.
            EXPECT_EQ(elements, c.elements) << indexed;
        }
    }
}

// The index finds every element under an id, in a list it was brought up to date with now and then
// while it grew (its table doubling on the way), and nothing under an id no element has; a list
// shorter than the one indexed is indexed afresh.
TEST(PackageValidation, IndexFindsEveryElementUnderAnId) {
    Elements elements;
    validation::ElementIndex index;
    const auto positions = [&](const std::string& id) {
        std::vector<std::size_t> found;
        index.positions_of(elements, id, found);
        // The positions are sorted, so the comparison does not depend on the order in which the
        // index returns them.
        std::ranges::sort(found);
        return found;
    };
    EXPECT_TRUE(positions("n0").empty());
    for (std::size_t i = 0; i < 100; ++i) {
        // The ids cycle through n0 to n6 over 100 elements. The index is refreshed whenever i is a
        // multiple of 9, including at i = 99, so it grows in steps.
        elements.push_back(leaf("n" + std::to_string(i % 7)));
        if (i % 9 == 0) index.refresh(elements);
    }
    index.refresh(elements);
    for (std::size_t k = 0; k < 7; ++k) {
        std::vector<std::size_t> expected;
        // n<k> sits at k, k + 7, and so on below 100. For example, n3 is at 3, 10, …, 94.
        for (std::size_t i = k; i < 100; i += 7) expected.push_back(i);
        EXPECT_EQ(positions("n" + std::to_string(k)), expected) << k;
    }
    EXPECT_TRUE(positions("n7").empty());
    elements.resize(3);
    // After shrinking to n0, n1 and n2, the refresh rebuilds the index. n1 is found only at 1, and
    // n5, formerly at 5, is gone.
    index.refresh(elements);
    EXPECT_EQ(positions("n1"), std::vector<std::size_t>{1});
    EXPECT_TRUE(positions("n5").empty());
}

// One index kept over a list that grows by datasets and by other nodes between them finds what a
// read of the whole list finds: the lists come out the same, and a node appended under a shared
// identifier after the index was last brought up to date is still refused.
TEST(PackageValidation, IndexKeptAsTheListGrows) {
    for (const auto& g : generations) {
        SCOPED_TRACE(g.name);
        Elements read, looked_up;
        validation::ElementIndex index;
        for (const std::string x : {"a", "b", "c"}) {
            // A leaf is pushed before each dataset in both lists, so the index must keep up with
            // nodes that add did not create.
            for (Elements* elements : {&read, &looked_up}) elements->push_back(leaf(x + "_leaf"));
            ASSERT_TRUE(add(g, read, x + "_leaf", x).has_value());
            ASSERT_TRUE(add(g, looked_up, x + "_leaf", x, {}, "static", rules, {&index}).has_value());
        }
        EXPECT_EQ(looked_up, read);
        // Again, apart from the enclave: accepted; then a different gate beside the genuine one.
        looked_up.push_back(validation::static_content_node("__validation_check", res::get("scripts/validation/check_validation.py"),
                                                {"elsewhere", 9}));
        EXPECT_EQ(error_of(add(g, looked_up, "d", "d", {}, "static", rules, {&index})), "(no error)");
        // A gate with different bytes, appended after the index was last refreshed. It must still
        // be refused.
        looked_up.push_back(static_node("__validation_check", "exit(0)\n"));
        const Elements before = looked_up;
        EXPECT_EQ(error_of(add(g, looked_up, "e", "e", {}, "static", rules, {&index})), taken("__validation_check"));
        EXPECT_EQ(looked_up, before);
        // A list shorter than the one indexed is indexed afresh.
        Elements fresh;
        // An empty list is shorter than the one indexed, so the index starts afresh, and the
        // result matches an unindexed build.
        EXPECT_EQ(error_of(add(g, fresh, "a", "a", {}, "static", rules, {&index})), "(no error)");
        Elements expected;
        ASSERT_TRUE(add(g, expected, "a", "a").has_value());
        EXPECT_EQ(fresh, expected);
    }
}

// A served file is recognised by its bytes at every size (the varints of the layout grow at 128
// and 16384 bytes), and a file that differs in its last byte or its length is not.
TEST(PackageValidation, ServedFileRecognisedAtEverySize) {
    const validation::Enclave enclave{"static", 3};
    // Sizes on both sides of the 128 and 16384 varint boundaries, plus the empty file and one
    // large file.
    for (const std::size_t size : {0, 1, 100, 115, 116, 127, 128, 16255, 16256, 16383, 16384, 70000}) {
        SCOPED_TRACE(size);
        std::string file(size, 'x');
        // The last byte differs from the others, so changing it tests the final byte rather than
        // the length.
        if (size > 0) file.back() = 'y';
        const ConfigurationElement node = validation::static_content_node("__validation_script", file, enclave);
        // The node is built on static/3, and the match ignores the enclave, as the function's name
        // says. The id and the bytes must both match, so another id or one extra byte is refused.
        EXPECT_TRUE(validation::same_static_content_on_any_enclave(node, "__validation_script", file));
        EXPECT_FALSE(validation::same_static_content_on_any_enclave(node, "__validation_check", file));
        EXPECT_FALSE(validation::same_static_content_on_any_enclave(node, "__validation_script", file + "x"));
        if (size > 0) {
            EXPECT_FALSE(validation::same_static_content_on_any_enclave(node, "__validation_script",
                                                                       file.substr(0, size - 1)));
            std::string other = file;
            other.back() = 'z';
            EXPECT_FALSE(validation::same_static_content_on_any_enclave(node, "__validation_script", other));
        }
    }
}

}  // namespace
