// JSON of the version 9 node model, connectors, commits and rooms: each case is one input and
// the record written back or the reader's message.
#include <gtest/gtest.h>

#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/data_room.hpp"
#include "vob/data_science/node_model/nodes.hpp"

namespace {

// The node model that versions 9 to 16 share, under the names of its first version.
namespace v9 {
namespace shared = vob::data_science::node_model;
namespace data_room = vob::data_science::node_model::data_room;
namespace commit = vob::data_science::node_model::commit;
}  // namespace v9
namespace json = vob::json;

// The record written back, or the reader's message (its place is the reader's own concern).
template <class T>
std::string outcome(std::string_view text) {
    // A failed read reports only the reader's message, with no location. A successful one is
    // written straight back, so the result shows the normalised form.
    auto read = json::from_text<T>(text);
    if (!read) return read.error().message;
    return json::to_text(*read);
}

// Takes string_views so one braced list can mix literals with std::string values built by helpers.
struct Case {
    Case(std::string_view in, std::string_view out) : input(in), expected(out) {}
    std::string input;
    std::string expected;
};

// Every case; what was written reads back to an equal record.
template <class T>
void check_cases(std::initializer_list<Case> cases) {
    // SCOPED_TRACE tags each failure with its input, since all cases share one test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome<T>(c.input), c.expected);
        // The round trip runs only for inputs that read successfully. It requires that T supports
        // ==.
        if (auto first = json::from_text<T>(c.input)) {
            auto again = json::from_text<T>(json::to_text(*first));
            ASSERT_TRUE(again.has_value());
            EXPECT_TRUE(*again == *first);
        }
    }
}

// Already in normalised form, so it must read back to the identical text.
constexpr std::string_view env_node =
    R"({"id":"a","name":"A","kind":{"computation":{"kind":{"environment":{"kind":{"python":{"staticContentSpecificationId":"s","scriptingSpecificationId":"p","requirementsTxtContent":"numpy"}}}}}}})";

// A scripting node whose "scriptingLanguage" and optional members are `tail`.
std::string scripting(std::string_view language, std::string_view tail = "") {
    // language is raw JSON, so it can be a string or an object. tail must begin with a comma to
    // add members after "enableLogsOnSuccess".
    return std::string(R"({"staticContentSpecificationId":"d","scriptingSpecificationId":"p","scriptingLanguage":)") +
           std::string(language) +
           R"(,"output":"/o","mainScript":{"name":"m.py","content":"x"},"additionalScripts":[],"dependencies":[],"enableLogsOnError":true,"enableLogsOnSuccess":false)" +
           std::string(tail) + "}";
}

// The array form is read positionally as id, name, kind, and needs all three; it is always written
// back as an object.
TEST(NodeV9Json, NodesReadAndWriteNormalised) {
    const std::string python_null = scripting(R"({"python":{"customVirtualEnvironmentId":null}})");
    // Unit-variant strings and empty objects are refused where a variant with content is required.
    check_cases<v9::shared::NodeV9>({
        {env_node, env_node},
        // Whitespace and unknown members disappear.
        {R"({ "comment": 1, "id":"r","name":"R","kind":{"leaf":{"isRequired":true,"kind":{"raw":{}}}}})",
         R"({"id":"r","name":"R","kind":{"leaf":{"isRequired":true,"kind":{"raw":{}}}}})"},
        {R"(["r","R",{"leaf":{"isRequired":false,"kind":{"raw":{}}}}])",
         R"({"id":"r","name":"R","kind":{"leaf":{"isRequired":false,"kind":{"raw":{}}}}})"},
        {R"(["a","A"])", "invalid length 2, expected struct NodeV9 with 3 elements"},
        {R"({"id":"a","name":"A","kind":"computation"})",
         "invalid type: unit variant, expected newtype variant"},
        {R"({"id":"a","name":"A","kind":{"Computation":{}}})",
         "unknown variant `Computation`, expected `leaf` or `computation`"},
        {R"({"id":"a","name":"A","kind":{}})", "expected value"},
        {R"({"id":"a","name":"A","kind":{"computation":{"kind":{"pst":{}}}}})",
         "unknown variant `pst`, expected one of `sql`, `sqlite`, `scripting`, `syntheticData`, `s3Sink`, `match`, "
         "`post`, `preview`, `importConnector`, `exportConnector`, `datasetSink`, `environment`"},
        {"1", "invalid type: integer `1`, expected struct NodeV9"},
    });
}

// {"python":{}} gains an explicit null customVirtualEnvironmentId. {"r":null} collapses to the
// plain string "r", but "python" as a plain string is refused because that variant carries data.
TEST(NodeV9Json, ScriptingLanguageAndOptionalMembers) {
    const std::string python_null = scripting(R"({"python":{"customVirtualEnvironmentId":null}})");
    // A null minimumContainerMemorySize is dropped, while 0 is kept. An integer ratio 1 is written
    // back as 1.0.
    check_cases<v9::shared::ScriptingComputationNodeV9>({
        {scripting(R"({"python":{}})"), python_null},
        {python_null, python_null},
        {scripting(R"("r")"), scripting(R"("r")")},
        {scripting(R"({"r":null})"), scripting(R"("r")")},
        {scripting(R"("python")"), "invalid type: unit variant, expected newtype variant"},
        {scripting(R"("r")", R"(,"minimumContainerMemorySize":null)"), scripting(R"("r")")},
        {scripting(R"("r")", R"(,"minimumContainerMemorySize":0)"),
         scripting(R"("r")", R"(,"minimumContainerMemorySize":0)")},
        {scripting(R"("r")", R"(,"extraChunkCacheSizeToAvailableMemoryRatio":1)"),
         scripting(R"("r")", R"(,"extraChunkCacheSizeToAvailableMemoryRatio":1.0)")},
        {scripting(R"("r")", R"(,"extraChunkCacheSizeToAvailableMemoryRatio":0.25)"),
         scripting(R"("r")", R"(,"extraChunkCacheSizeToAvailableMemoryRatio":0.25)")},
        // A ratio beyond the 32-bit range is refused rather than kept as infinity.
        {scripting(R"("r")", R"(,"extraChunkCacheSizeToAvailableMemoryRatio":1e39)"),
         "invalid value: floating point `1e39`, expected a finite f32"},
    });
    // Memory size is unsigned 64-bit, so -1 fails at the reader.
    EXPECT_EQ(outcome<v9::shared::ScriptingComputationNodeV9>(
                  scripting(R"("r")", R"(,"minimumContainerMemorySize":-1)")),
              "invalid value: integer `-1`, expected u64");
    // Other members are absent too, but the message names only `output`.
    EXPECT_EQ(outcome<v9::shared::ScriptingComputationNodeV9>(
                  R"({"staticContentSpecificationId":"d","scriptingSpecificationId":"p","scriptingLanguage":"r","mainScript":{"name":"m","content":""},"additionalScripts":[],"enableLogsOnError":true})"),
              "missing field `output`");
}

// Members are written back as kind, credentialsDependency, specificationId, whatever order they
// were read in. A missing gcs objectKey is written as null.
TEST(ConnectorJson, KindsAndCredentials) {
    const std::string tail = R"(,"credentialsDependency":"k","specificationId":"s"})";
    // Import credentials must be a plain string; an object such as {"user":"x"} is refused.
    check_cases<v9::shared::ImportConnectorNodeV9>({
        {R"({"kind":{"azure":[]})" + tail, R"({"kind":{"azure":[]})" + tail},
        {R"({"specificationId":"s","credentialsDependency":"k","kind":{"gcs":{"bucket":"b"}}})",
         R"({"kind":{"gcs":{"objectKey":null,"bucket":"b"}})" + tail},
        {R"({"kind":{"snowflake":{"warehouseName":"w","databaseName":"d","schemaName":"s","tableName":"t","stageName":"g"}})" + tail,
         R"({"kind":{"snowflake":{"warehouseName":"w","databaseName":"d","schemaName":"s","tableName":"t","stageName":"g"}})" + tail},
        {R"({"kind":{"azure":[1]})" + tail, "trailing characters"},
        {R"({"kind":{"azure":null})" + tail,
         "invalid type: null, expected tuple variant ImportConnectorKind::Azure"},
        {R"({"kind":"azure")" + tail, "invalid type: unit variant, expected tuple variant"},
        {R"({"kind":{"gcs":{"objectKey":"o"}})" + tail, "missing field `bucket`"},
        {R"({"kind":{"azure":[]},"credentialsDependency":{"user":"x"},"specificationId":"s"})",
         "invalid type: map, expected a string"},
    });
    // Shared suffix for export cases: specification "s" exporting node "n" raw.
    const std::string export_tail = R"(,"specificationId":"s","dependency":{"name":"n","exportType":{"raw":[]}}})";
    // Export credentials {"vevarazDsp":null} are written back as the plain string. {"user":...}
    // stays an object. Snowflake is not an export kind, and a kind object with two keys fails.
    check_cases<v9::shared::ExportConnectorNodeV9>({
        {R"({"kind":{"azure":[]},"credentialsDependency":{"vevarazDsp":null})" + export_tail,
         R"({"kind":{"azure":[]},"credentialsDependency":"vevarazDsp")" + export_tail},
        {R"({"kind":{"aws":{"bucket":"b","region":"r"}},"credentialsDependency":{"user":"k"})" + export_tail,
         R"({"kind":{"aws":{"objectKey":null,"bucket":"b","region":"r"}},"credentialsDependency":{"user":"k"})" +
             export_tail},
        {R"({"kind":{"snowflake":{}},"credentialsDependency":"vevarazDsp")" + export_tail,
         "unknown variant `snowflake`, expected one of `aws`, `azure`, `gcs`"},
        {R"({"kind":{"aws":{"bucket":"b","region":"r"},"gcs":{"bucket":"b"}},"credentialsDependency":"vevarazDsp")" +
             export_tail,
         "expected value"},
    });
}

// Ends without enableForceSparkValidation and without the closing brace, so cases can append
// either.
constexpr std::string_view configuration_head =
    R"({"id":"r","title":"T","description":"D","participants":[],"nodes":[],"enableDevelopment":false,"enclaveRootCertificatePem":"pem","enclaveSpecifications":[],"dcrSecretIdBase64":null,"enableServersideWasmValidation":false,"enableTestDatasets":false,"enablePostWorker":false,"enableSqliteWorker":false,"enableSafePythonWorkerStacktrace":false,"enableAllowEmptyFilesInValidation":false,"enableAirlock":false)";

TEST(RoomJson, ConfigurationsCommitsAndRoomsOfBothVersions) {
    // The missing enableForceSparkValidation is read as false and written explicitly.
    const std::string full = std::string(configuration_head) + R"(,"enableForceSparkValidation":false})";
    // The 16-element array lacks the last member and is still accepted, even though the message
    // speaks of 17 elements. Eight elements are refused.
    check_cases<v9::data_room::DataScienceDataRoomConfigurationV9>({
        {std::string(configuration_head) + "}", full},
        {R"(["r","T","D",[],[],false,"pem",[],null,false,false,false,false,false,false,false])", full},
        {R"(["r","T","D",[],[],false,"pem",[]])",
         "invalid length 8, expected struct DataScienceDataRoomConfigurationV9 with 17 elements"},
    });
    // Version 10 names itself V10 in messages.
    EXPECT_EQ(outcome<v9::data_room::DataScienceDataRoomConfiguration<10>>(R"("x")"),
              "invalid type: string \"x\", expected struct DataScienceDataRoomConfigurationV10");
    // For this input, version 10 reads and writes exactly as version 9.
    EXPECT_EQ(outcome<v9::data_room::DataScienceDataRoomConfiguration<10>>(full),
              outcome<v9::data_room::DataScienceDataRoomConfigurationV9>(full));

    const std::string interactive = R"({"interactive":{"initialConfiguration":)" + full +
                                    R"(,"commits":[],"enableAutomergeFeature":false}})";
    // Only static and interactive rooms exist, and each must carry content.
    check_cases<v9::data_room::DataScienceDataRoomV9>({
        {interactive, interactive},
        {R"({"dynamic":{}})", "unknown variant `dynamic`, expected `static` or `interactive`"},
        {R"("static")", "invalid type: unit variant, expected newtype variant"},
    });
    // Inside a version 10 room, commits are read as the V10 commit type.
    EXPECT_EQ(outcome<v9::data_room::DataScienceDataRoom<10>>(
                  R"({"interactive":{"initialConfiguration":)" + full + R"(,"commits":[1],"enableAutomergeFeature":false}})"),
              "invalid type: integer `1`, expected struct DataScienceCommitV10");

    // Already normalised, so it reads back unchanged.
    const std::string commit =
        R"({"id":"c","name":"n","enclaveDataRoomId":"00","historyPin":"11","kind":{"addComputation":{"node":{"id":"r","name":"R","kind":{"leaf":{"isRequired":true,"kind":{"raw":{}}}}},"analysts":[],"enclaveSpecifications":[]}}})";
    check_cases<v9::commit::DataScienceCommitV9>({
        {commit, commit},
        {R"({"id":"c","name":"n","enclaveDataRoomId":"00","historyPin":"11","kind":"addComputation"})",
         "invalid type: unit variant, expected newtype variant"},
        {R"({"id":"c","name":"n","enclaveDataRoomId":"00","historyPin":"11","kind":{"addLeaf":{}}})",
         "unknown variant `addLeaf`, expected `addComputation`"},
        {R"(["c","n"])", "invalid length 2, expected struct DataScienceCommitV9 with 5 elements"},
    });
    // historyPin is absent here, yet the reader reports the null node instead. The node type
    // inside a version 10 commit is still NodeV9.
    EXPECT_EQ(outcome<v9::commit::DataScienceCommit<10>>(
                  R"({"id":"c","name":"n","enclaveDataRoomId":"00","kind":{"addComputation":{"node":null,"analysts":[],"enclaveSpecifications":[]}}})"),
              "invalid type: null, expected struct NodeV9");
}

}  // namespace
