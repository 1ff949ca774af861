// The node compiler of the version 9 node model, arm by arm.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures.hpp"
#include "vob/proto/messages/sql_worker.hpp"
#include "vob/proto/messages/synth_data_worker.hpp"
#include "vob/resources/resource.hpp"

namespace {

using namespace v9f;
namespace sql = vob::proto::compute_sql;

bool has_id(const std::vector<dr::ConfigurationElement>& elements, std::string_view id) {
    // Matches by exact id only; the element's kind and position are ignored.
    return std::ranges::any_of(elements, [&](const auto& element) { return element.id == id; });
}

TEST(Leaves, RawLeafIsOneLeafElement) {
    auto out = compile_node(raw_leaf("raw", "Raw data"));
    ASSERT_TRUE(out.result) << out.error();
    ASSERT_EQ(out.elements.size(), 1u);
    // A raw leaf keeps its own id, with no suffix, and its own name, and is the only element
    // produced.
    EXPECT_EQ(out.elements[0],
              (dr::ConfigurationElement{"raw", dr::ComputeNode{.node_name = "Raw data",
                                                               .node = dr::ComputeNodeLeaf{.is_required = true}}}));
}

TEST(Leaves, TableLeafIsItsUploadLeafThenItsValidationPipeline) {
    auto out = compile(room(), "t");
    ASSERT_TRUE(out.result) << out.error();
    // The upload leaf comes first and takes both the id and the name suffixed with "_leaf". The
    // validation pipeline follows it, and no element uses the plain id "t".
    EXPECT_EQ(out.elements[0],
              (dr::ConfigurationElement{"t_leaf", dr::ComputeNode{.node_name = "T_leaf",
                                                                  .node = dr::ComputeNodeLeaf{.is_required = true}}}));
    for (const auto* id : {"t_validation_config", "t_validation", "t_validation_log", "t_validation_report",
                           "t_validation_check"}) {
        EXPECT_TRUE(has_id(out.elements, id)) << id;
    }
    EXPECT_FALSE(has_id(out.elements, "t"));
    // The driver side runs on the static-content specification with the Python protocol.
    const auto config = std::ranges::find(out.elements, std::string("t_validation_config"), &dr::ConfigurationElement::id);
    EXPECT_EQ(branch(*config).attestation_specification_id, "driver");
    // The config element is attested under the driver specification but carries the Python
    // protocol version (3), not the driver's (2).
    EXPECT_EQ(branch(*config).protocol->version, 3u);
    // Each column's validation entry is copied as given. Column b's entry has no name in the
    // fixture, so its compiled entry has none either.
    EXPECT_EQ(content_of(*config),
              R"({"version":"v0","config":{"columns":[{"name":"a","formatType":"INTEGER","allowNull":false},{"formatType":"STRING","allowNull":true}],"table":{}}})");

    // Without the static-content specification in the room it compiles the same way.
    auto r = room();
    // The compiled output does not change when "driver" is missing from the specifications, so the
    // id is copied across without a lookup here.
    r.specifications.erase("driver");
    EXPECT_EQ(compile(r, "t").elements, out.elements);
}

TEST(Leaves, ForceSparkChangesOnlyTheValidationCommand) {
    const auto plain = compile(room(), "t", false);
    const auto forced = compile(room(), "t", true);
    ASSERT_EQ(plain.elements.size(), forced.elements.size());
    std::vector<std::string> differing;
    // Compares position by position, which assumes both compilations append elements in the same
    // order.
    for (std::size_t i = 0; i < plain.elements.size(); ++i) {
        if (!(plain.elements[i] == forced.elements[i])) differing.push_back(plain.elements[i].id);
    }
    EXPECT_EQ(differing, std::vector<std::string>{"t_validation"});
    EXPECT_NE(describe(*std::ranges::find(forced.elements, std::string("t_validation"), &dr::ConfigurationElement::id))
                  .find("--force-spark"),
              std::string::npos);
}

TEST(Leaves, TableLeafFailures) {
    // Dropping invalid rows is refused before anything is appended, while an explicit false is
    // accepted.
    auto dropped = compile_node(table_leaf("x", "X", "python", R"(,"dropInvalidRows":true)"));
    EXPECT_EQ(dropped.error(), "Validation for table node within a V9 DCR does not support dropping invalid rows");
    EXPECT_TRUE(dropped.elements.empty());
    EXPECT_TRUE(compile_node(table_leaf("x", "X", "python", R"(,"dropInvalidRows":false)")).result);

    // The Python specification is looked up only after the upload leaf is added, so the leaf
    // remains after the failure.
    auto missing = compile_node(table_leaf("x", "X", "nope"));
    EXPECT_EQ(missing.error(), "No python enclave specification found for 'nope'");
    EXPECT_EQ(ids_of(missing.elements), std::vector<std::string>{"x_leaf"});
}

TEST(SqlNodes, MappingsPrivacyAndDependencies) {
    auto out = compile(room(), "q");
    ASSERT_TRUE(out.result) << out.error();
    ASSERT_EQ(out.elements.size(), 1u);
    const auto& q = branch(out.elements[0]);
    // Depending on t brings in both its validation node and its check node, while the table
    // mapping below names only the main id.
    EXPECT_EQ(q.dependencies, (std::vector<std::string>{"t_validation", "t_validation_check"}));
    EXPECT_EQ(q.output_format, dr::ComputeNodeOutputFormat::Zip);
    EXPECT_EQ(q.attestation_specification_id, "sql");
    EXPECT_EQ(q.protocol->version, 4u);
    // The worker configuration is decoded from the branch, and its configuration variant is
    // expected to hold the computation arm.
    const auto configuration = std::get<sql::ComputationConfiguration>(config_of<sql::SqlWorkerConfiguration>(out.elements[0]).configuration);
    EXPECT_EQ(configuration.sql_statement, "SELECT 1");
    EXPECT_FALSE(configuration.privacy_settings.has_value());
    EXPECT_EQ(configuration.table_dependency_mappings, (std::vector<sql::TableDependencyMapping>{{"tt", "t_validation"}}));

    // A privacy filter's minimumRowsCount of 10 becomes PrivacySettings{10}. An empty dependency
    // list yields no dependencies.
    auto filtered = compile_node(computation(
        "f", "F", "sql", R"({"specificationId":"sql","statement":"S","privacyFilter":{"minimumRowsCount":10},"dependencies":[]})"));
    ASSERT_TRUE(filtered.result) << filtered.error();
    EXPECT_TRUE(branch(filtered.elements[0]).dependencies.empty());
    EXPECT_EQ(std::get<sql::ComputationConfiguration>(config_of<sql::SqlWorkerConfiguration>(filtered.elements[0]).configuration)
                  .privacy_settings,
              (sql::PrivacySettings{10}));
}


TEST(SqlNodes, Failures) {
    // Both the specification and the node are unknown here, and the error names the node, so
    // dependencies are resolved before the specification is looked up.
    EXPECT_EQ(compile_node(computation("f", "F", "sql",
                                       R"({"specificationId":"nope","statement":"S","dependencies":[{"tableName":"a","nodeId":"x"}]})"))
                  .error(),
              "No node found for 'x'");
    // With no dependencies, only the specification lookup fails, and nothing has been appended by
    // then.
    auto missing = compile_node(computation("f", "F", "sql", R"({"specificationId":"nope","statement":"S","dependencies":[]})"));
    EXPECT_EQ(missing.error(), "No enclave specification found for 'nope'");
    EXPECT_TRUE(missing.elements.empty());
}

// By default the node maps table a to the raw leaf r and table b to the table leaf t, with logs on
// for both error and success.
std::string sqlite(std::string_view driver = "driver", std::string_view worker = "python",
                   std::string_view mappings = R"([{"tableName":"a","nodeId":"r"},{"tableName":"b","nodeId":"t"}])") {
    return computation("n", "N", "sqlite",
                       R"({"staticContentSpecificationId":")" + std::string(driver) + R"(","sqliteSpecificationId":")" +
                           std::string(worker) + R"(","statement":"SELECT","dependencies":)" + std::string(mappings) +
                           R"(,"enableLogsOnError":true,"enableLogsOnSuccess":true})");
}

TEST(SqliteNodes, ConfigurationFileAndRunner) {
    auto out = compile_node(sqlite());
    ASSERT_TRUE(out.result) << out.error();
    // Mounts and --input flags use the dependency nodes' names (R, T). The deps list holds main
    // ids in mapping order, then the configuration element, and only then the extra check id. The
    // memory value 2147483648 equals 2^31 bytes.
    EXPECT_EQ(describe_all(out.elements),
              (std::vector<std::string>{
                  "static n_configuration name=N_configuration on=driver/2 raw",
                  "container n_container name=N on=python/3 zip cmd=[run-sql-worker --input R --input T --config "
                  "N_configuration] mounts=[R<-r T<-t_validation N_configuration<-n_configuration] deps=[r "
                  "t_validation n_configuration t_validation_check] out=/output logs=1/1 mem=2147483648 ratio=1.000000 "
                  "proxy=-",
              }));
    // The SQLite configuration is stored as the static element's content, and it maps tables to
    // main ids as the SQL node does.
    auto configuration = vob::proto::decode_length_prefixed<sql::SqlWorkerConfiguration>(content_of(out.elements[0]));
    ASSERT_TRUE(configuration.has_value());
    EXPECT_EQ(std::get<sql::ComputationConfiguration>(configuration->configuration).table_dependency_mappings,
              (std::vector<sql::TableDependencyMapping>{{"a", "r"}, {"b", "t_validation"}}));

    EXPECT_EQ(compile_node(sqlite("nope")).error(), "No enclave specification found for 'nope'");
    EXPECT_EQ(compile_node(sqlite("driver", "python", R"([{"tableName":"a","nodeId":"x"}])")).error(),
              "No node found for 'x'");
    // An unknown worker specification fails only after the configuration element has been
    // appended.
    auto late = compile_node(sqlite("driver", "nope"));
    EXPECT_EQ(late.error(), "No enclave specification found for 'nope'");
    EXPECT_EQ(ids_of(late.elements), std::vector<std::string>{"n_configuration"});
}

TEST(ScriptingNodes, PythonWithoutEnvironmentRunsTheWrapper) {
    // The two additional scripts become static elements first, in the order given.
    auto out = compile_node(scripting("c", "C", R"({"python":{}})", R"(["r","t"])",
                                      R"([{"name":"x.py","content":"X"},{"name":"lib/y.py","content":"Y"}])"));
    ASSERT_TRUE(out.result) << out.error();
    // The element c_main_script holds the bundled wrapper and is mounted as script.py, while
    // c_main_script_wrapped holds the user's main script and is mounted as __main_script.py.
    // Additional scripts are mounted under code/ with their given paths, and logs=1/0 follows the
    // fixture's log flags.
    EXPECT_EQ(describe_all(out.elements),
              (std::vector<std::string>{
                  "static c_script_0 name=x.py on=driver/2 raw",
                  "static c_script_1 name=lib/y.py on=driver/2 raw",
                  "static c_main_script name=main.py on=driver/2 raw",
                  "static c_main_script_wrapped name=main.py_wrapped on=driver/2 raw",
                  "container c_container name=C on=python/3 zip cmd=[python /input/script.py] mounts=[script.py<-c_main_script "
                  "code/x.py<-c_script_0 code/lib/y.py<-c_script_1 R<-r T<-t_validation __main_script.py<-c_main_script_wrapped] "
                  "deps=[c_main_script c_script_0 c_script_1 r t_validation t_validation_check c_main_script_wrapped] "
                  "out=/output logs=1/0 mem=- ratio=- proxy=-",
              }));
    EXPECT_EQ(content_of(out.elements[2]), vob::resources::get("scripts/data_science/scripting/python_wrapper.py"));
    EXPECT_EQ(content_of(out.elements[3]), "x = 1");
}

TEST(ScriptingNodes, CustomEnvironmentAndR) {
    // The memory size and ratio fields show up as mem=1024 and ratio=0.500000 in the description
    // below.
    auto python = compile_node(scripting("c", "C", R"({"python":{"customVirtualEnvironmentId":"e"}})", "[]", "[]",
                                         R"(,"minimumContainerMemorySize":1024,"extraChunkCacheSizeToAvailableMemoryRatio":0.5)"));
    ASSERT_TRUE(python.result) << python.error();
    // A custom environment switches the command to bash with the activation script, and it mounts
    // two elements derived from the environment id: the created environment and its activation
    // script.
    EXPECT_EQ(describe(python.elements.back()),
              "container c_container name=C on=python/3 zip cmd=[bash /input/env_activation.sh /input/script.py] "
              "mounts=[script.py<-c_main_script __main_script.py<-c_main_script_wrapped custom_environment<-e_env_create "
              "env_activation.sh<-e_env_activation_script] deps=[c_main_script c_main_script_wrapped e_env_create "
              "e_env_activation_script] out=/output logs=1/0 mem=1024 ratio=0.500000 proxy=-");
    // The environment is not looked up.
    EXPECT_TRUE(compile_node(scripting("c", "C", R"({"python":{"customVirtualEnvironmentId":"nowhere"}})", "[]")).result);

    // The R language gives no wrapper: one static element holds the user's script, and it is run
    // with Rscript. The dependency s resolves to its container, mounted under the name S.
    auto r = compile_node(scripting("c", "C", R"("r")", R"(["s"])"));
    ASSERT_TRUE(r.result) << r.error();
    EXPECT_EQ(describe_all(r.elements),
              (std::vector<std::string>{
                  "static c_main_script name=main.py on=driver/2 raw",
                  "container c_container name=C on=python/3 zip cmd=[Rscript /input/script.R] mounts=[script.R<-c_main_script "
                  "S<-s_container] deps=[c_main_script s_container] out=/output logs=1/0 mem=- ratio=- proxy=-",
              }));
    EXPECT_EQ(content_of(r.elements[0]), "x = 1");
}

TEST(ScriptingNodes, ProxyConfigurationReachesOnlyTheContainer) {
    auto r = room();
    std::vector<dr::ConfigurationElement> elements;
    const v9::NodeCompilation compilation{vob::data_science::v9::policy, elements, r.specifications, r.nodes, false};
    // The proxy configuration is passed as an extra argument to the compiler, and ProxyDefault is
    // described as "proxy=open".
    ASSERT_TRUE(v9::add_node_configuration_elements(r.nodes.at("s"), compilation,
                                                    vob::proto::compute_container::ProxyConfiguration{
                                                        vob::proto::compute_container::ProxyDefault{}}));
    EXPECT_TRUE(describe(elements.back()).ends_with("proxy=open"));
}

TEST(ScriptingNodes, Failures) {
    EXPECT_EQ(compile_node(computation("c", "C", "scripting",
                                       R"({"staticContentSpecificationId":"nope","scriptingSpecificationId":"python","scriptingLanguage":"r","output":"","mainScript":{"name":"m","content":""},"additionalScripts":[],"dependencies":[],"enableLogsOnError":false,"enableLogsOnSuccess":false})"))
                  .error(),
              "No enclave specification found for 'nope'");
    // An unknown dependency gives "Node not found", unlike the "No node found for 'x'" of SQL
    // nodes. Both main-script elements were appended before the failure.
    auto unknown = compile_node(scripting("c", "C", R"({"python":{}})", R"(["x"])"));
    EXPECT_EQ(unknown.error(), "Node not found");
    EXPECT_EQ(ids_of(unknown.elements), (std::vector<std::string>{"c_main_script", "c_main_script_wrapped"}));
}

TEST(SyntheticDataNodes, ConfigurationAndGenerator) {
    const std::string node = computation(
        "y", "Y", "syntheticData",
        R"({"staticContentSpecificationId":"driver","synthSpecificationId":"synth","columns":[{"index":0,"name":null,"shouldMaskColumn":true,"dataFormat":{"isNullable":true,"dataType":"float"},"maskType":"email"},{"index":1,"name":"k","shouldMaskColumn":false,"dataFormat":{"isNullable":false,"dataType":"string"},"maskType":"name"}],"dependency":"t","outputOriginalDataStatistics":true,"epsilon":0.5,"enableLogsOnError":false,"enableLogsOnSuccess":true})");
    auto out = compile_node(node);
    ASSERT_TRUE(out.result) << out.error();
    // The configuration element is mounted as "config" and the resolved dependency as "input". The
    // extra check id still joins deps, and logs=0/1 follows the node's flags.
    EXPECT_EQ(describe_all(out.elements),
              (std::vector<std::string>{
                  "static y_configuration name=Y_configuration on=driver/2 raw",
                  "container y_container name=Y on=synth/6 zip cmd=[generate-synth-data] mounts=[config<-y_configuration "
                  "input<-t_validation] deps=[y_configuration t_validation t_validation_check] out=/output logs=0/1 mem=- "
                  "ratio=- proxy=-",
              }));
    auto configuration =
        vob::proto::decode_length_prefixed<vob::proto::synth_data::SynthDataWorkerConfiguration>(content_of(out.elements[0]));
    ASSERT_TRUE(configuration.has_value());
    // Only the masked column appears in the expected configuration, followed by the statistics
    // flag and the epsilon.
    EXPECT_EQ(*configuration, (vob::proto::synth_data::SynthDataWorkerConfiguration{
                                  {{0, vob::proto::synth_data::SynthColumnFormat{2, true},
                                    vob::proto::synth_data::SynthColumnMask{7}}},
                                  true,
                                  0.5f}));
    std::string unknown = node;
    // Replaces exactly the 16 characters of `"dependency":"t"` so that the node depends on the
    // unknown id "x".
    unknown.replace(unknown.find(R"("dependency":"t")"), 16, R"("dependency":"x")");
    auto failed = compile_node(unknown);
    EXPECT_EQ(failed.error(), "No node found for 'x'");
    // Dependency resolution happens after the configuration element is added, so that element
    // remains.
    EXPECT_EQ(ids_of(failed.elements), std::vector<std::string>{"y_configuration"});
}

TEST(MatchNodes, FiveElementsAndTheirConfiguration) {
    auto out = compile(room(), "m");
    ASSERT_TRUE(out.result) << out.error();
    // The first container is named after its own id, and only the filter container takes the
    // user's name M. The filter depends only on the match node and its script, and mounts the
    // match node's output as match_results.
    EXPECT_EQ(describe_all(out.elements),
              (std::vector<std::string>{
                  "static m_matching_config name=m_matching_config on=driver/2 raw",
                  "static m_script name=m_script on=driver/2 raw",
                  "container m_match_node name=m_match_node on=python/3 zip cmd=[python3 /input/match.py] mounts=[R<-r "
                  "T<-t_validation matching_node_config.json<-m_matching_config match.py<-m_script] deps=[r t_validation "
                  "t_validation_check m_matching_config m_script] out=/output logs=0/1 mem=- ratio=- proxy=-",
                  "static m_match_filter_script name=m_match_filter_script on=driver/2 raw",
                  "container m_match_filter_node name=M on=python/3 zip cmd=[python3 /input/match_filter.py] "
                  "mounts=[match_results<-m_match_node match_filter.py<-m_match_filter_script] deps=[m_match_node "
                  "m_match_filter_script] out=/output logs=0/1 mem=- ratio=- proxy=-",
              }));
    // The user's query is kept and fixed round, epsilon and sensitivity fields are added.
    // dependency_paths lists the dependency node names in order.
    EXPECT_EQ(content_of(out.elements[0]),
              R"({"query":{"==":[{"var":"R.id"},{"var":"T.id"}]},"round":100,"epsilon":1,"sensitivity":10,"dependency_paths":["R","T"]})");
    EXPECT_EQ(content_of(out.elements[1]), vob::resources::get("scripts/data_science/matching/match.py"));
    EXPECT_EQ(content_of(out.elements[3]), vob::resources::get("scripts/data_science/matching/match_filter.py"));
}

// The checks show a fixed order: dependencies resolve first, with nothing appended, then the
// config is parsed, then the worker specification is looked up after both static elements.
TEST(MatchNodes, FailuresInTheirOrder) {
    const auto match = [](std::string_view dependencies, std::string_view config, std::string_view worker) {
        return computation("m2", "M2", "match",
                           R"({"staticContentSpecificationId":"driver","specificationId":")" + std::string(worker) +
                               R"(","output":"","dependencies":)" + std::string(dependencies) + R"(,"config":")" +
                               std::string(config) + R"(","enableLogsOnError":false,"enableLogsOnSuccess":false})");
    };
    // The config is a JSON string inside JSON, so its inner quotes are escaped.
    const std::string query = R"({\"query\":{\"var\":\"a\"}})";
    auto unknown = compile_node(match(R"(["r","x"])", query, "python"));
    EXPECT_EQ(unknown.error(), "No node found for 'x'");
    EXPECT_TRUE(unknown.elements.empty());
    EXPECT_EQ(compile_node(match(R"(["r","t"])", "not json", "python")).error(), "Failed to deserialise Match node config");
    auto late = compile_node(match(R"(["r","t"])", query, "nope"));
    EXPECT_EQ(late.error(), "No enclave specification found for 'nope'");
    EXPECT_EQ(ids_of(late.elements), (std::vector<std::string>{"m2_matching_config", "m2_script"}));
}

TEST(EnvironmentNodes, FiveNodesAndTheirFailures) {
    auto out = compile(room(), "e");
    ASSERT_TRUE(out.result) << out.error();
    // The compiled elements come in a fixed order, and the requirements element holds
    // requirementsTxtContent unchanged.
    EXPECT_EQ(ids_of(out.elements), (std::vector<std::string>{"e_env_creation_script", "e_env_requirements",
                                                              "e_env_create", "e_env_report", "e_env_activation_script"}));
    EXPECT_EQ(content_of(out.elements[1]), "numpy==1.0\n");
    auto both = compile_node(environment("e2", "nope", "nada"));
    // With both specifications unknown, the driver one is reported first, and the message starts
    // with a lowercase "no", unlike other node kinds. Nothing is appended.
    EXPECT_EQ(both.error(), "no enclave specification found for 'nope'");
    EXPECT_TRUE(both.elements.empty());
    EXPECT_EQ(compile_node(environment("e2", "driver", "nada")).error(), "no enclave specification found for 'nada'");
}

TEST(PostNodes, AreRefused) {
    auto out = compile_node(computation("p", "P", "post", R"({"specificationId":"x","dependency":"y","useMockBackend":true})"));
    // Post computations are refused outright, and nothing is appended.
    EXPECT_EQ(out.error(), "Post computation nodes no longer supported");
    EXPECT_TRUE(out.elements.empty());
}

}  // namespace
