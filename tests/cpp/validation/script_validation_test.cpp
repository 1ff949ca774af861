// Validation nodes of generations 2 to 7, decoded back from the built elements: the node lists,
// the served files, the run arguments, the shared nodes reused across datasets, and the lists
// refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "decoded.hpp"
#include "fixtures.hpp"
#include "vob/resources/resource.hpp"
#include "vob/validation/generations.hpp"

namespace {

namespace validation = vob::validation;
namespace res = vob::resources;
using namespace validation::testing;
using vob::proto::data_room::ConfigurationElement;
using vob::models::validation_config::ValidationConfig;
using namespace vob::models::validation_config::v0;
using Elements = std::vector<ConfigurationElement>;
using Lines = std::vector<std::string>;
using Result = vob::error::Result<void>;

// Switches asked of a builder: add() passes them to the dataset, and dataset_nodes uses parquet
// and spark to build the expected command.
struct Flags {
    bool parquet = false;
    bool spark = false;
    bool drop = false;  // no switch of these generations
};

using Sv = std::string_view;
using Add = std::function<Result(Elements&, const validation::ValidatedDataset&)>;

// One row for each generation: the runner it must serve, whether it adds a log node, which
// switches its command honours, and its builder.
struct Generation {
    const char* name;
    std::string_view runner;
    bool log_node;
    bool parquet_argument;  // the generation has the write-parquet switch
    bool spark_argument;    // and the force-Spark switch
    Add add;                // the generation's add_nodes_for_validation
};

// Rows run from v2 to v7 in order; v6 and v7 below are taken by position (4 and 5), so inserting
// or reordering rows would change what they name.
const Generation generations[] = {
    {"v2", res::get("scripts/validation_pipeline/v2/run_validation.py"), false, false, false, validation::add_nodes_v2},
    {"v3", res::get("scripts/validation_pipeline/v3/run_validation.py"), false, false, false, validation::add_nodes_v3},
    {"v4", res::get("scripts/validation_pipeline/v4/run_validation.py"), true, true, false, validation::add_nodes_v4},
    {"v5", res::get("scripts/validation_pipeline/v5/run_validation.py"), true, true, true, validation::add_nodes_v5},
    {"v6", res::get("scripts/validation_pipeline/v6/run_validation.py"), true, true, true, validation::add_nodes_v6},
    {"v7", res::get("scripts/validation_pipeline/v7/run_validation.py"), true, true, true, validation::add_nodes_v7},
};
const Generation& v6 = generations[4];
const Generation& v7 = generations[5];

TableValidationV0 unique_on(std::vector<std::uint64_t> columns) {
    TableValidationV0 table;
    // Gives a table rule with one unique key over the given column positions.
    table.uniqueness = UniquenessValidationRule{{ColumnTuple{std::move(columns)}}};
    return table;
}

// Three columns: user_id as a string that must not be null, email hashed with SHA-256 hex, and an
// unnamed integer that may be null; column 0 must be unique.
const ValidationConfig rules = ValidationConfigV0{
    {column("user_id", FormatType::String), column("email", FormatType::String, false, HashingAlgorithm::Sha256Hex),
     column(std::nullopt, FormatType::Integer, true)},
    unique_on({0}),
};
// The JSON the config node must serve for rules: email is written with formatType HASH_SHA256_HEX
// rather than STRING, and the unnamed column has no name key.
const char* const rules_json =
    R"({"version":"v0","config":{"columns":[{"name":"user_id","formatType":"STRING","allowNull":false},)"
    R"({"name":"email","formatType":"HASH_SHA256_HEX","allowNull":false},)"
    R"({"formatType":"INTEGER","allowNull":true}],"table":{"uniqueness":{"uniqueKeys":[{"columns":[0]}]}}}})";

// The builder receives the leaf, the input node, the config, the static enclave (static_id, 1),
// the python enclave ('python', 2) and the switches taken from flags. static_id is the only
// enclave part a caller can vary.
Result add(const Generation& g, Elements& elements, Sv leaf, Sv input, Flags flags = {}, Sv static_id = "static",
           const ValidationConfig& config = rules) {
    return g.add(elements, {.leaf_id = leaf, .input_node_id = input, .config = config, .static_enclave = {static_id, 1},
                            .python_enclave = {"python", 2},
                            .switches = {.write_parquet = flags.parquet, .force_spark = flags.spark,
                                         .drop_invalid_rows = flags.drop}});
}

// The runner and the gate, which each list gets once whatever the number of datasets.
const Lines shared_nodes = {
    "static __validation_script name=__validation_script on=static/1 raw",
    "static __validation_check name=__validation_check on=static/1 raw",
};

// The nodes of dataset X read from node I.
Lines dataset_nodes(const Generation& g, const std::string& x, const std::string& i, Flags flags = {}) {
    // The parquet switch changes only the output file name in the validation command.
    const std::string output = flags.parquet ? "/output/dataset.parquet" : "/output/dataset.csv";
    Lines lines = {
        "static " + x + "_validation_config name=" + x + "_validation_config on=static/1 raw",
        "container " + x + "_validation name=" + x + "_validation on=python/2 zip "
            "cmd=[python /input/run_validation.py --input /input/input_data --config /input/validation_config "
            "--bin /bin/validate --output " + output + " --report /output/validation-report.json --types /output/types" +
            (flags.spark ? " --force-spark" : "") + "] "
            "mounts=[run_validation.py<-__validation_script validation_config<-" + x + "_validation_config "
            "input_data<-" + i + "] deps=[" + i + " __validation_script " + x + "_validation_config] "
            "out=/output logs=1/" + (g.log_node ? "1" : "0") + " mem=- ratio=- proxy=-",
    };
    // Only generations with a log node add a container that copies the validation container's log;
    // its sh command ignores a cp failure, so a missing log does not fail the node.
    if (g.log_node) {
        lines.push_back("container " + x + "_validation_log name=" + x + "_validation_log on=python/2 zip "
                        "cmd=[sh -c cp /input/upstream/container.log /output/ 2> /dev/null || :] "
                        "mounts=[upstream<-" + x + "_validation] deps=[" + x + "_validation] "
                        "out=/output logs=1/1 mem=- ratio=- proxy=-");
    }
    lines.push_back("container " + x + "_validation_report name=" + x + "_validation_report on=python/2 zip "
                    "cmd=[cp /input/validation/validation-report.json /output/validation-report.json] "
                    "mounts=[validation<-" + x + "_validation] deps=[" + x + "_validation] "
                    "out=/output logs=1/0 mem=- ratio=- proxy=-");
    // The check container runs the shared gate script over the validation container's output.
    lines.push_back("container " + x + "_validation_check name=" + x + "_validation_check on=python/2 zip "
                    "cmd=[python /input/check_validation.py] "
                    "mounts=[check_validation.py<-__validation_check validation<-" + x + "_validation] "
                    "deps=[" + x + "_validation __validation_check] out=/output logs=1/0 mem=- ratio=- proxy=-");
    return lines;
}

// A first dataset into an empty list: the two scripts, then the dataset's own nodes; every file
// served as it should be.
TEST(ScriptValidation, FirstDatasetIntoEmptyList) {
    for (const auto& g : generations) {
        SCOPED_TRACE(g.name);
        Elements elements;
        // error_of gives '(no error)' on success, so a failure shows its message in the assertion.
        ASSERT_EQ(error_of(add(g, elements, "users", "users_leaf")), "(no error)");
        EXPECT_EQ(describe_all(elements), concat(shared_nodes, dataset_nodes(g, "users", "users_leaf")));
        // Two shared nodes, then the config, validation, report and check nodes, plus the log node
        // where the generation has one: seven or six in all.
        EXPECT_EQ(elements.size(), g.log_node ? 7u : 6u);
        EXPECT_EQ(content_of(element(elements, "__validation_script")), g.runner);
        EXPECT_EQ(content_of(element(elements, "__validation_check")), res::get("scripts/validation/check_validation.py"));
        EXPECT_EQ(content_of(element(elements, "users_validation_config")), rules_json);
    }
}

// The whole list of one generation-7 dataset, written out in full.
TEST(ScriptValidation, Generation7NodeList) {
    Elements elements;
    // Both the leaf and the input are 'audiences'; with parquet on, v7's command writes
    // dataset.parquet.
    ASSERT_TRUE(add(v7, elements, "audiences", "audiences", {.parquet = true}).has_value());
    EXPECT_EQ(describe_all(elements),
              (Lines{
                  "static __validation_script name=__validation_script on=static/1 raw",
                  "static __validation_check name=__validation_check on=static/1 raw",
                  "static audiences_validation_config name=audiences_validation_config on=static/1 raw",
                  "container audiences_validation name=audiences_validation on=python/2 zip "
                  "cmd=[python /input/run_validation.py --input /input/input_data --config /input/validation_config "
                  "--bin /bin/validate --output /output/dataset.parquet --report /output/validation-report.json "
                  "--types /output/types] mounts=[run_validation.py<-__validation_script "
                  "validation_config<-audiences_validation_config input_data<-audiences] "
                  "deps=[audiences __validation_script audiences_validation_config] out=/output logs=1/1 mem=- "
                  "ratio=- proxy=-",
                  "container audiences_validation_log name=audiences_validation_log on=python/2 zip "
                  "cmd=[sh -c cp /input/upstream/container.log /output/ 2> /dev/null || :] "
                  "mounts=[upstream<-audiences_validation] deps=[audiences_validation] out=/output logs=1/1 mem=- "
                  "ratio=- proxy=-",
                  "container audiences_validation_report name=audiences_validation_report on=python/2 zip "
                  "cmd=[cp /input/validation/validation-report.json /output/validation-report.json] "
                  "mounts=[validation<-audiences_validation] deps=[audiences_validation] out=/output logs=1/0 mem=- "
                  "ratio=- proxy=-",
                  "container audiences_validation_check name=audiences_validation_check on=python/2 zip "
                  "cmd=[python /input/check_validation.py] mounts=[check_validation.py<-__validation_check "
                  "validation<-audiences_validation] deps=[audiences_validation __validation_check] out=/output "
                  "logs=1/0 mem=- ratio=- proxy=-",
              }));
}

// Generations 2 and 3: six nodes, no log node, the validation container's log on error only.
TEST(ScriptValidation, Generations2And3HaveNoLogNode) {
    for (const auto& g : {generations[0], generations[1]}) {
        SCOPED_TRACE(g.name);
        Elements elements;
        ASSERT_TRUE(add(g, elements, "t", "t_leaf").has_value());
        EXPECT_EQ(ids_of(elements), (Lines{"__validation_script", "__validation_check", "t_validation_config",
                                           "t_validation", "t_validation_report", "t_validation_check"}));
        // Index 3 is the validation container; without a log node its second log flag is 0.
        EXPECT_NE(describe_all(elements)[3].find(" logs=1/0 "), std::string::npos);
    }
}

// The run arguments: the output file and "--force-spark" as the fifteenth command word. A switch
// the generation does not have is left aside, as is drop-invalid-rows, which none of them has.
TEST(ScriptValidation, RunArguments) {
    // Five combinations; the last also asks for drop, which no generation's command shows.
    const Flags all[] = {{false, false}, {true, false}, {false, true}, {true, true}, {true, true, true}};
    for (const auto& g : generations) {
        for (const Flags flags : all) {
            SCOPED_TRACE(std::string(g.name) + " parquet=" + std::to_string(flags.parquet) +
                         " spark=" + std::to_string(flags.spark) + " drop=" + std::to_string(flags.drop));
            // A requested switch counts only if the generation has it. For example, v3 asked for
            // parquet and spark uses neither, so its output stays dataset.csv with no
            // --force-spark.
            const Flags used{.parquet = flags.parquet && g.parquet_argument, .spark = flags.spark && g.spark_argument};
            Elements elements;
            ASSERT_TRUE(add(g, elements, "d", "d", flags).has_value());
            EXPECT_EQ(describe_all(elements), concat(shared_nodes, dataset_nodes(g, "d", "d", used)));
            // Index 3 is the validation container, after the two shared nodes and the config node.
            const std::string validation = describe_all(elements)[3];
            EXPECT_EQ(validation.find("--force-spark") != std::string::npos, used.spark);
            EXPECT_EQ(validation.find("--output /output/dataset.parquet") != std::string::npos, used.parquet);
        }
    }
}

// The rules are written after the hash-format step; the caller's rules stay as they were.
TEST(ScriptValidation, RulesWrittenWithHashFormat) {
    NumRowsValidationRule at_least_one;
    at_least_one.at_least = 1;
    TableValidationV0 table = unique_on({0, 1});
    table.allow_empty = false;
    table.num_rows = at_least_one;
    // A copy taken before any call, compared at the end to show that the builders leave the
    // caller's rules unchanged.
    const ValidationConfig before = rules;
    const struct {
        ValidationConfig config;
        const char* json;
    } cases[] = {
        {rules, rules_json},
        {ValidationConfigV0{}, R"({"version":"v0","config":{"columns":[]}})"},
        {ValidationConfigV0{{column("phone", FormatType::PhoneNumberE164, true, HashingAlgorithm::Sha256Hex),
                             column("age", FormatType::Integer)},
                            table},
         R"({"version":"v0","config":{"columns":[{"name":"phone","formatType":"HASH_SHA256_HEX","allowNull":true},)"
         R"({"name":"age","formatType":"INTEGER","allowNull":false}],)"
         R"("table":{"allowEmpty":false,"uniqueness":{"uniqueKeys":[{"columns":[0,1]}]},"numRows":{"atLeast":1}}}})"},
    };
    for (const auto& g : generations) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(g.name) + " " + c.json);
            Elements elements;
            ASSERT_TRUE(add(g, elements, "d", "d", {}, "static", c.config).has_value());
            EXPECT_EQ(content_of(element(elements, "d_validation_config")), c.json);
        }
    }
    EXPECT_EQ(rules, before);
}

// Later datasets reuse the shared nodes, as the first dataset's call made them: only their own
// nodes are appended, mounting the same shared nodes.
TEST(ScriptValidation, SharedNodesAddedOnce) {
    for (const auto& g : generations) {
        SCOPED_TRACE(g.name);
        Elements elements;
        ASSERT_TRUE(add(g, elements, "a", "a").has_value());
        // The second dataset names another static enclave, and the third goes back to the default
        // one.
        ASSERT_TRUE(add(g, elements, "b", "b_leaf", {}, "other_static").has_value());
        ASSERT_TRUE(add(g, elements, "c", "c_leaf").has_value());

        // b's config node comes after the two shared nodes and a's own nodes, five with a log node
        // and four without, so it sits at index 7 or 6.
        Lines expected = concat(concat(concat(shared_nodes, dataset_nodes(g, "a", "a")), dataset_nodes(g, "b", "b_leaf")),
                                dataset_nodes(g, "c", "c_leaf"));
        // The second dataset's configuration runs under its own static-content specification.
        expected[2 + (g.log_node ? 5 : 4)] = "static b_validation_config name=b_validation_config on=other_static/1 raw";
        EXPECT_EQ(describe_all(elements), expected);
        // The runner stays as the first call made it, even after a call under another static
        // enclave.
        EXPECT_EQ(content_of(element(elements, "__validation_script")), g.runner);
    }
}

// Each shared node is looked for on its own: a list with the runner but not the gate gets the gate.
TEST(ScriptValidation, SharedNodesLookedForOneByOne) {
    for (const auto& g : generations) {
        SCOPED_TRACE(g.name);
        Elements built;
        ASSERT_TRUE(add(g, built, "a", "a").has_value());
        // kept 0 keeps only the runner and kept 1 keeps only the gate, each copied from a genuine
        // build.
        for (const std::size_t kept : {0u, 1u}) {
            Elements elements{built[kept]};
            ASSERT_TRUE(add(g, elements, "b", "b").has_value());
            // The kept node stays first, the missing one is appended after it, and b's own nodes
            // follow.
            EXPECT_EQ(describe_all(elements),
                      concat(Lines{shared_nodes[kept], shared_nodes[1 - kept]}, dataset_nodes(g, "b", "b")));
        }
    }
}

// Generations 6 and 7 build the same list but for the runner they serve.
TEST(ScriptValidation, Generations6And7DifferOnlyInTheRunner) {
    // Both switches off and both on, since v6 and v7 both honour them.
    for (const Flags flags : {Flags{false, false}, Flags{true, true}}) {
        Elements six;
        Elements seven;
        ASSERT_TRUE(add(v6, six, "m", "m", flags).has_value());
        ASSERT_TRUE(add(v7, seven, "m", "m", flags).has_value());
        ASSERT_EQ(six.size(), seven.size());
        // Element 0 is the runner, which must differ between the two generations.
        EXPECT_NE(six[0], seven[0]);
        // Overwriting six's runner with seven's must make the lists equal, so no other node
        // differs.
        six[0] = seven[0];
        EXPECT_EQ(six, seven);
    }
}

// Every generation serves a runner of its own.
TEST(ScriptValidation, RunnersAreDistinct) {
    for (const auto& a : generations) {
        EXPECT_FALSE(a.runner.empty()) << a.name;
        for (const auto& b : generations) {
            if (&a != &b) {
                EXPECT_NE(a.runner, b.runner) << a.name << " " << b.name;
            }
        }
    }
    EXPECT_EQ(res::get("scripts/validation/check_validation.py").size(), 439u);
}

TEST(ScriptValidation, ReportIds) {
    EXPECT_EQ(validation::get_validation_report_id("dataset_users"), "dataset_users_validation_report");
    // An empty dataset name still gets the suffix, which leaves a leading underscore.
    EXPECT_EQ(validation::get_validation_report_id(""), "_validation_report");
    EXPECT_EQ(validation::VALIDATION_REPORT_FILENAME, "validation-report.json");
}

// No other node stands in for a shared node: a node found under a shared identifier must be the
// node the builders make, and a dataset's own nodes never take a shared identifier. The list is
// left as it was.
TEST(ScriptValidation, SharedIdentifiersAreReserved) {
    for (const auto& g : generations) {
        Elements genuine;
        ASSERT_TRUE(add(g, genuine, "a", "a").has_value());
        // other is v6 when g is v7 and v7 otherwise, so its runner differs from g's.
        const Generation& other = &g == &v7 ? v6 : v7;

        const struct {
            const char* label;
            Elements elements;
            std::string leaf_id;
            std::string error;
        } cases[] = {
            {"a leaf named like the runner", {leaf("__validation_script")}, "b", taken("__validation_script")},
            {"a leaf named like the gate", {leaf("__validation_check")}, "b", taken("__validation_check")},
            {"a static node serving another runner", {static_node("__validation_script", "import os\n")}, "b",
             taken("__validation_script")},
            {"the runner of another generation", {static_node("__validation_script", other.runner)}, "b",
             taken("__validation_script")},
            {"a static node serving another gate", {static_node("__validation_check", "exit(0)\n")}, "b",
             taken("__validation_check")},
            {"a second, different runner beside the genuine one",
             concat(genuine, Elements{static_node("__validation_script", "import os\n")}), "b",
             taken("__validation_script")},
            {"a dataset whose check takes the gate's id", {}, "_",
             "The dataset '_' cannot be validated: its validation node '__validation_check' would take an "
             "identifier reserved for a node shared by the validation of all datasets"},
        };
        // In the last case the leaf '_' would name its check node '_' + '_validation_check', which
        // is '__validation_check', the gate's id, so the call is refused before anything is
        // appended.
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(g.name) + ": " + c.label);
            // The call works on a copy, so the list can be compared with the case's original
            // afterwards.
            Elements elements = c.elements;
            EXPECT_EQ(error_of(add(g, elements, c.leaf_id, c.leaf_id)), c.error);
            // A refused call must leave the list exactly as it was, with no nodes of the dataset
            // partly appended.
            EXPECT_EQ(elements, c.elements);
        }
    }
}

}  // namespace

namespace {

// One index kept over a list that grows by datasets (one of them listed again, which adds its
// nodes again under the same ids) and by other nodes between them finds what a read of the whole
// list finds: the lists come out the same, and a runner appended after the index was last brought
// up to date is still refused.
TEST(ScriptValidation, IndexKeptAsTheListGrows) {
    namespace sp = validation::script_policies;
    // Runs the same growth on every script generation's policy.
    for (const auto* policy : {&sp::v2, &sp::v3, &sp::v4, &sp::v5, &sp::v6, &sp::v7}) {
        // An empty IndexedBy builds without an index; {&index} looks shared nodes up through the
        // one index kept across calls.
        const auto add_to = [&](Elements& elements, Sv leaf, validation::IndexedBy indexed) {
            return validation::add_script_validation_nodes(*policy, elements,
                                                           {.leaf_id = leaf, .input_node_id = leaf, .config = rules,
                                                            .static_enclave = {"static", 1},
                                                            .python_enclave = {"python", 2}, .indexed = indexed});
        };
        Elements read, looked_up;
        validation::ElementIndex index;
        // 'a' is listed three times, and each listing appends its nodes again under the same ids.
        for (const std::string x : {"a", "b", "a", "c", "a"}) {
            // A leaf is pushed to both lists before each dataset, so the index must also take in
            // nodes added between builder calls.
            for (Elements* elements : {&read, &looked_up}) elements->push_back(leaf(x));
            ASSERT_TRUE(add_to(read, x, {}).has_value());
            ASSERT_TRUE(add_to(looked_up, x, {&index}).has_value());
        }
        // The indexed list must come out equal to the list built by reading it whole.
        EXPECT_EQ(looked_up, read);
        // A foreign runner is appended directly, after the index was last brought up to date.
        looked_up.push_back(static_node("__validation_script", "import os\n"));
        const Elements before = looked_up;
        // The indexed builder must still refuse it, and the list must stay as it was before the
        // call.
        EXPECT_EQ(error_of(add_to(looked_up, "d", {&index})), taken("__validation_script"));
        EXPECT_EQ(looked_up, before);
    }
}

// A shared node that one builder has found genuine on an indexed list is checked again by a builder
// that expects another node under its id: the runner one generation serves is not another's, with
// the index as without it.
TEST(ScriptValidation, IndexDoesNotTakeOneRunnerForAnother) {
    namespace sp = validation::script_policies;
    using Builder = std::function<Result(Elements&, Sv, validation::IndexedBy)>;
    const auto script = [](const validation::ScriptValidationPolicy& policy) -> Builder {
        // The returned builder captures the policy by reference and calls the script builder with
        // the same fixed enclaves and rules.
        return [&policy](Elements& elements, Sv leaf, validation::IndexedBy indexed) {
            return validation::add_script_validation_nodes(policy, elements,
                                                           {.leaf_id = leaf, .input_node_id = leaf, .config = rules,
                                                            .static_enclave = {"static", 1},
                                                            .python_enclave = {"python", 2}, .indexed = indexed});
        };
    };
    // The package builder uses policies::v15 through add_package_validation_nodes under the same
    // shared runner id.
    const Builder package = [](Elements& elements, Sv leaf, validation::IndexedBy indexed) {
        return validation::add_package_validation_nodes(validation::policies::v15, elements,
                                                        {.leaf_id = leaf, .input_node_id = leaf, .config = rules,
                                                         .static_enclave = {"static", 1},
                                                         .python_enclave = {"python", 2}, .indexed = indexed});
    };
    const struct {
        const char* label;
        Builder first, second;
    } cases[] = {
        {"generation 2, then 3", script(sp::v2), script(sp::v3)},
        {"generation 7, then the package", script(sp::v7), package},
        {"the package, then generation 2", package, script(sp::v2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const bool indexed : {false, true}) {
            Elements elements;
            validation::ElementIndex index;
            // The same list is built once with no index and once through an index that both
            // builders share.
            const validation::IndexedBy by = indexed ? validation::IndexedBy{&index} : validation::IndexedBy{};
            // The second dataset finds the first one's runner genuine.
            for (const Sv leaf : {"a", "b"}) ASSERT_TRUE(c.first(elements, leaf, by).has_value());
            // After two datasets from the first builder, the second builder's dataset c must be
            // refused on __validation_script and leave the list unchanged, with or without the
            // index.
            const Elements before = elements;
            EXPECT_EQ(error_of(c.second(elements, "c", by)), taken("__validation_script")) << indexed;
            EXPECT_EQ(elements, before) << indexed;
        }
    }
}

}  // namespace
