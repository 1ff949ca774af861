// Preview, S3-sink, dataset-sink and connector nodes, and the checks on names that become file
// names, endpoint hosts or node ids.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "vob/proto/messages/azure_blob_storage_worker.hpp"
#include "vob/proto/messages/data_source_s3_worker.hpp"
#include "vob/proto/messages/dataset_sink_worker.hpp"
#include "vob/proto/messages/s3_sink_worker.hpp"

namespace {

using namespace v9f;
namespace s3 = vob::proto::compute_s3_sink;
namespace ds = vob::proto::dataset_sink;
namespace azure = vob::proto::azure_blob_storage;
namespace source = vob::proto::data_source_s3;

// Preview node "p" depending on "t" compiles to exactly one airlock element kept under the
// preview's own id. The element carries the quota and "t_validation", the id derived from the
// dependency, rather than "t" itself. An unknown dependency fails with the node-lookup message.
TEST(PreviewNodes, AirlockTheMainId) {
    auto out = compile_node(computation("p", "P", "preview", R"({"dependency":"t","quotaBytes":1000})"));
    ASSERT_TRUE(out.result) << out.error();
    EXPECT_EQ(out.elements, (std::vector<dr::ConfigurationElement>{
                                {"p", dr::ComputeNode{.node_name = "P", .node = dr::ComputeNodeAirlock{1000, "t_validation"}}}}));
    EXPECT_EQ(compile_node(computation("p", "P", "preview", R"({"dependency":"x","quotaBytes":1})")).error(),
              "No node found for 'x'");
}

// Builds an s3Sink computation "k" whose upload dependency is always "t" and whose endpoint is
// fixed. The arguments are spliced into the JSON unescaped, so they must be JSON-safe text. The
// specification id defaults to "sink", a specification the fixtures know.
std::string s3_sink(std::string_view credentials, std::string_view provider, std::string_view region,
                    std::string_view spec = "sink") {
    return computation("k", "K", "s3Sink",
                       R"({"specificationId":")" + std::string(spec) +
                           R"(","endpoint":"https://store.example","region":")" + std::string(region) +
                           R"(","credentialsDependencyId":")" + std::string(credentials) +
                           R"(","uploadDependencyId":"t","s3Provider":")" + std::string(provider) + R"("})");
}

// Also pins the order of checks: credentials lookup, then the AWS region rule, then the
// specification lookup.
TEST(S3SinkNodes, UploadTheWholeOutputWithCredentialsFromANode) {
    auto out = compile_node(s3_sink("r", "Gcs", ""));
    ASSERT_TRUE(out.result) << out.error();
    // The credentials node comes first, taken by its bare id. The uploaded node follows under its
    // "_validation" id.
    EXPECT_EQ(branch(out.elements[0]).dependencies, (std::vector<std::string>{"r", "t_validation"}));
    EXPECT_EQ(branch(out.elements[0]).output_format, dr::ComputeNodeOutputFormat::Raw);
    // Gcs accepts an empty region and keeps it as an empty string. Without an export type, the
    // whole output is uploaded as a zip of all files.
    EXPECT_EQ(config_of<s3::S3SinkWorkerConfiguration>(out.elements[0]),
              (s3::S3SinkWorkerConfiguration{"https://store.example", "", {{"t_validation", s3::S3ZipFormat{s3::S3AllFiles{}}}},
                                             s3::S3Provider::Gcs, s3::CredentialsDependency{"r"}}));
    // With a known credentials node "r", the only fault left is the empty region, which only Aws
    // refuses.
    EXPECT_EQ(compile_node(s3_sink("r", "Aws", "")).error(), "AWS S3Sink Computation requires region to be set");
    // Both the node and the region are wrong here, yet the lookup message wins, so node lookup
    // runs before the region check.
    EXPECT_EQ(compile_node(s3_sink("x", "Aws", "")).error(), "No node found for 'x'");
    // With region "eu" set, only the unknown specification id remains to be reported.
    EXPECT_EQ(compile_node(s3_sink("r", "Aws", "eu", "nope")).error(), "No enclave specification found for 'nope'");
}

// Key and input are ids placed inside quotes. Type and import_id are raw JSON, so import_id
// defaults to the literal null, and a real id must be passed with its own quotes, as in "\"imp\"".
std::string dataset_sink(std::string_view key, std::string_view input, std::string_view type,
                         std::string_view import_id = "null") {
    return computation("d", "D", "datasetSink",
                       R"({"input":{"dependency":")" + std::string(input) + R"(","datasetName":"set","inputDataType":)" +
                           std::string(type) + R"(},"encryptionKeyDependency":{"dependency":")" + std::string(key) +
                           R"(","isKeyHexEncoded":false},"specificationId":"sink","datasetImportId":)" +
                           std::string(import_id) + "}");
}

// Dependencies list the key node first, then the input's nodes.
TEST(DatasetSinkNodes, KeyThenInputDependencies) {
    auto out = compile_node(dataset_sink("r", "t", R"({"raw":[]})"));
    ASSERT_TRUE(out.result) << out.error();
    // A raw input "t" contributes both "t_validation" and "t_validation_check" after the key "r".
    EXPECT_EQ(branch(out.elements[0]).dependencies, (std::vector<std::string>{"r", "t_validation", "t_validation_check"}));
    EXPECT_EQ(config_of<ds::DatasetSinkWorkerConfiguration>(out.elements[0]),
              (ds::DatasetSinkWorkerConfiguration{{{"t_validation", "set", ds::RawFile{}}}, "r", std::nullopt, false}));
    // Here the key is "t" and resolves to its "_validation" id, while the input "s" becomes
    // "s_container". Each listed zip file becomes one selection entry with an empty second member.
    auto files = compile_node(dataset_sink("t", "s", R"({"zip":{"files":["a.csv","b.csv"]}})", R"("imp")"));
    ASSERT_TRUE(files.result) << files.error();
    EXPECT_EQ(config_of<ds::DatasetSinkWorkerConfiguration>(files.elements[0]),
              (ds::DatasetSinkWorkerConfiguration{
                  {{"s_container", "set", ds::SinkInputZip{ds::FileSelection{{{"a.csv", {}}, {"b.csv", {}}}}}}},
                  "t_validation",
                  "imp",
                  false}));
    // Key and input are both unknown, and the key is reported, so the key is resolved first.
    EXPECT_EQ(compile_node(dataset_sink("x", "y", R"({"raw":[]})")).error(), "No node found for 'x'");
    // With a valid key, the unknown input is what fails.
    EXPECT_EQ(compile_node(dataset_sink("r", "y", R"({"raw":[]})")).error(), "No node found for 'y'");
}

// kind is raw JSON naming the source. credentials defaults to "r" and spec to "sink", both known
// to the fixtures.
std::string import_node(std::string_view kind, std::string_view credentials = "r", std::string_view spec = "sink") {
    return computation("i", "I", "importConnector",
                       R"({"kind":)" + std::string(kind) + R"(,"credentialsDependency":")" + std::string(credentials) +
                           R"(","specificationId":")" + std::string(spec) + R"("})");
}

// Each import kind yields one worker whose only link is to its credentials node.
TEST(ImportConnectors, OneWorkerReadingTheCredentialsNode) {
    auto aws = compile_node(import_node(R"({"aws":{"objectKey":"o","bucket":"b","region":"eu"}})", "t"));
    ASSERT_TRUE(aws.result) << aws.error();
    // Credentials "t" is resolved to "t_validation", and it is the sole dependency.
    EXPECT_EQ(branch(aws.elements[0]).dependencies, std::vector<std::string>{"t_validation"});
    // Import workers are pinned to protocol version 5.
    EXPECT_EQ(branch(aws.elements[0]).protocol->version, 5u);
    // S3Source takes bucket, region and object key in that order, so "b", "eu", "o" map straight
    // from the JSON.
    EXPECT_EQ(config_of<source::DataSourceS3WorkerConfiguration>(aws.elements[0]),
              (source::DataSourceS3WorkerConfiguration{source::S3Source{"b", "eu", "o"}, "t_validation", s3::S3Provider::Aws}));
    // Gcs has no region, so the source gets an empty one. Credentials "r" appear under their bare
    // id here, unlike "t" above.
    auto gcs = compile_node(import_node(R"({"gcs":{"objectKey":"o","bucket":"b"}})"));
    EXPECT_EQ(config_of<source::DataSourceS3WorkerConfiguration>(gcs.elements[0]),
              (source::DataSourceS3WorkerConfiguration{source::S3Source{"b", "", "o"}, "r", s3::S3Provider::Gcs}));
    // An empty azure array means a download using the credentials id alone.
    auto az = compile_node(import_node(R"({"azure":[]})"));
    EXPECT_EQ(config_of<azure::AzureBlobStorageWorkerConfiguration>(az.elements[0]),
              (azure::AzureBlobStorageWorkerConfiguration{"r", azure::AzureDownload{}}));

    const std::string snowflake =
        R"({"snowflake":{"warehouseName":"w","databaseName":"d","schemaName":"s","tableName":"t","stageName":"g"}})";
    // The first two entries both use snowflake. Only the one with an unknown credentials node
    // reports the lookup, so lookup precedes the unsupported-kind refusal. Object keys are
    // required for both gcs and aws imports.
    const std::vector<std::pair<std::string, std::string>> failures{
        {import_node(snowflake, "x"), "No node found for 'x'"},
        {import_node(snowflake), "Snowflake import connector nodes are not supported in v9"},
        {import_node(R"({"azure":[]})", "r", "nope"), "No enclave specification found for 'nope'"},
        {import_node(R"({"gcs":{"bucket":"b"}})"), "Object key not provided"},
        {import_node(R"({"aws":{"bucket":"b","region":"eu"}})"), "Object key not provided"},
        // The import worker builds its endpoint from the bucket and region: checked as for exports.
        {import_node(R"({"aws":{"objectKey":"o","bucket":"evil.example/x?","region":"eu"}})"),
         "Bucket name 'evil.example/x?' may only contain letters, digits, '.', '-' and '_'"},
        {import_node(R"({"aws":{"objectKey":"o","bucket":"b@evil.example","region":"eu"}})"),
         "Bucket name 'b@evil.example' may only contain letters, digits, '.', '-' and '_'"},
        {import_node(R"({"aws":{"objectKey":"o","bucket":"b","region":"eu.evil.example#"}})"),
         "Region 'eu.evil.example#' may only contain letters, digits and '-'"},
        {import_node(R"({"gcs":{"objectKey":"o","bucket":"b@evil.example"}})"),
         "Bucket name 'b@evil.example' may only contain letters, digits, '.', '-' and '_'"},
    };
    // Each failure must also leave no elements behind, so a refused node never yields partial
    // output.
    for (const auto& [text, message] : failures) {
        auto out = compile_node(text);
        EXPECT_EQ(out.error(), message) << text;
        EXPECT_TRUE(out.elements.empty());
    }
}

// kind, credentials and type are raw JSON, so credentials can be an object such as {"user":"r"} or
// a bare string. The exported node defaults to "t".
std::string export_node(std::string_view kind, std::string_view credentials, std::string_view type,
                        std::string_view exported = "t") {
    return computation("x", "X", "exportConnector",
                       R"({"kind":)" + std::string(kind) + R"(,"credentialsDependency":)" + std::string(credentials) +
                           R"(,"specificationId":"sink","dependency":{"name":")" + std::string(exported) +
                           R"(","exportType":)" + std::string(type) + "}}");
}

// The bucket uses '.', '-' and digits, and the region uses '-', all within the allowed character
// sets, so it passes the name checks.
constexpr std::string_view aws_kind = R"({"aws":{"objectKey":"k","bucket":"my-bucket.1","region":"eu-west-1"}})";
constexpr std::string_view user_r = R"({"user":"r"})";

// A raw export lists the exported node's two ids twice after the credentials node. A single-file
// zip lists them once.
TEST(ExportConnectors, AwsUploadsDependOnTheExportedNodeTwiceExceptForOneFile) {
    auto raw = compile_node(export_node(aws_kind, user_r, R"({"raw":[]})"));
    ASSERT_TRUE(raw.result) << raw.error();
    EXPECT_EQ(branch(raw.elements[0]).dependencies,
              (std::vector<std::string>{"r", "t_validation", "t_validation_check", "t_validation", "t_validation_check"}));
    EXPECT_EQ(config_of<s3::S3SinkWorkerConfiguration>(raw.elements[0]),
              (s3::S3SinkWorkerConfiguration{"https://my-bucket.1.s3.eu-west-1.amazonaws.com", "eu-west-1",
                                             {{"t_validation", s3::S3RawFormat{"k"}}}, s3::S3Provider::Aws,
                                             s3::CredentialsDependency{"r"}}));
    // One named file inside a zip: object key "k" holds "a.csv" taken from the exported output.
    auto single = compile_node(export_node(aws_kind, user_r, R"({"zipSingleFile":"a.csv"})"));
    EXPECT_EQ(branch(single.elements[0]).dependencies,
              (std::vector<std::string>{"r", "t_validation", "t_validation_check"}));
    EXPECT_EQ(config_of<s3::S3SinkWorkerConfiguration>(single.elements[0]).objects,
              (std::vector<s3::S3Object>{{"t_validation", s3::S3ZipFormat{s3::S3SingleFile{"k", "a.csv"}}}}));

    // Predefined credentials: no credentials node, field 7 written as an empty message.
    auto dsp = compile_node(export_node(aws_kind, R"("vevarazDsp")", R"({"zipAllFiles":[]})", "r"));
    // With predefined credentials there is no credentials node. Exporting "r" lists "r" twice,
    // with no "_validation" suffix.
    ASSERT_TRUE(dsp.result) << dsp.error();
    EXPECT_EQ(branch(dsp.elements[0]).dependencies, (std::vector<std::string>{"r", "r"}));
    EXPECT_EQ(config_of<s3::S3SinkWorkerConfiguration>(dsp.elements[0]).credentials,
              (decltype(s3::S3SinkWorkerConfiguration::credentials){s3::PredefinedCredentials{0}}));
    // Searches the serialized config bytes themselves, not the decoded struct, for this two-byte
    // sequence.
    EXPECT_NE(branch(dsp.elements[0]).config.find(std::string("\x3a\x00", 2)), std::string::npos);
}

// Gcs exports list the exported node's ids once, even for raw output, unlike AWS.
TEST(ExportConnectors, GcsAndAzure) {
    auto gcs = compile_node(export_node(R"({"gcs":{"objectKey":"k","bucket":"b_1"}})", user_r, R"({"raw":[]})"));
    ASSERT_TRUE(gcs.result) << gcs.error();
    EXPECT_EQ(branch(gcs.elements[0]).dependencies,
              (std::vector<std::string>{"r", "t_validation", "t_validation_check"}));
    const auto gcs_config = config_of<s3::S3SinkWorkerConfiguration>(gcs.elements[0]);
    EXPECT_EQ(gcs_config.endpoint, "https://b_1.storage.googleapis.com");
    EXPECT_EQ(gcs_config.region, "");
    EXPECT_EQ(gcs_config.s3_provider, s3::S3Provider::Gcs);

    // Azure exporting "r" gives dependencies "r","r". The blob is named after the exported node
    // and written raw, using credentials "r".
    auto az = compile_node(export_node(R"({"azure":[]})", user_r, R"({"raw":[]})", "r"));
    ASSERT_TRUE(az.result) << az.error();
    EXPECT_EQ(branch(az.elements[0]).dependencies, (std::vector<std::string>{"r", "r"}));
    EXPECT_EQ(config_of<azure::AzureBlobStorageWorkerConfiguration>(az.elements[0]),
              (azure::AzureBlobStorageWorkerConfiguration{"r", azure::AzureUpload{azure::AzureBlob{"r", azure::AzureRawFormat{}}}}));
}

// Each entry differs from the one before by fixing one fault, so the messages pin the order:
// credentials lookup, then exported-node lookup, then object key, then the Azure-specific rules.
TEST(ExportConnectors, FailuresInTheirOrder) {
    const std::string no_key = R"({"aws":{"bucket":"b","region":"eu"}})";
    const std::vector<std::pair<std::string, std::string>> failures{
        {export_node(aws_kind, R"({"user":"nope"})", R"({"raw":[]})", "nothing"), "No node found for 'nope'"},
        {export_node(no_key, user_r, R"({"raw":[]})", "nothing"), "No node found for 'nothing'"},
        {export_node(no_key, user_r, R"({"raw":[]})"), "Object key not provided"},
        {export_node(R"({"gcs":{"bucket":"b"}})", user_r, R"({"zipSingleFile":"f"})"), "Object key not provided"},
        {export_node(R"({"azure":[]})", R"("vevarazDsp")", R"({"zipAllFiles":[]})"),
         "Exporting multiple zip files to Azure is not supported"},
        {export_node(R"({"azure":[]})", R"("vevarazDsp")", R"({"raw":[]})"),
         "Azure export worker requires credentials to be specified in terms of a dependency id"},
    };
    for (const auto& [text, message] : failures) {
        auto out = compile_node(text);
        EXPECT_EQ(out.error(), message) << text;
        EXPECT_TRUE(out.elements.empty());
    }
    // An AWS export with no object key still compiles when all files are zipped. In these cases
    // the key is needed only for raw and single-file exports.
    EXPECT_TRUE(compile_node(export_node(no_key, user_r, R"({"zipAllFiles":[]})")).result);
}

// Names from the room that become file names in a container or an archive, or part of an
// endpoint's host, are checked; so are node ids that would take a compiler node's place.
TEST(UnsafeNames, AreRefusedWithTheirReason) {
    // Each message is "<kind> name '<name>" followed by this suffix, which closes the quote.
    const std::string inside = "' cannot be used as a file name: it must be a relative path inside its directory";
    // The "up" and "dot" cases are room leaves whose names "../x" and "./" become file names when
    // mounted by a script. table_leaf("_") derives "_" + "_validation_check" =
    // "__validation_check", a reserved id. The environment id likewise gains
    // "_env_creation_script".
    const std::vector<std::pair<std::string, std::string>> refused{
        {scripting("c", "C", "\"r\"", "[]", R"([{"name":"../../etc/cron","content":""}])"),
         "Script name '../../etc/cron" + inside},
        {scripting("c", "C", "\"r\"", "[]", R"([{"name":"/abs.py","content":""}])"), "Script name '/abs.py" + inside},
        {scripting("c", "C", "\"r\"", R"(["up"])"), "Node name '../x" + inside},
        {scripting("c", "C", "\"r\"", R"(["dot"])"), "Node name './" + inside},
        {dataset_sink("r", "s", R"({"zip":{"files":["ok.csv","a/../../b"]}})"), "File name 'a/../../b" + inside},
        {export_node(aws_kind, user_r, R"({"zipSingleFile":"/etc/passwd"})"), "File name '/etc/passwd" + inside},
        {export_node(R"({"aws":{"objectKey":"k","bucket":"evil.example/x?","region":"eu"}})", user_r, R"({"raw":[]})"),
         "Bucket name 'evil.example/x?' may only contain letters, digits, '.', '-' and '_'"},
        {export_node(R"({"aws":{"objectKey":"k","bucket":"b","region":"eu.evil.example#"}})", user_r,
                     R"({"raw":[]})"),
         "Region 'eu.evil.example#' may only contain letters, digits and '-'"},
        {export_node(R"({"gcs":{"objectKey":"k","bucket":"b@evil.example"}})", user_r, R"({"raw":[]})"),
         "Bucket name 'b@evil.example' may only contain letters, digits, '.', '-' and '_'"},
        {raw_leaf("__validation_script", "S"),
         "Node id '__validation_script' is reserved for a node the compiler adds itself"},
        {table_leaf("_", "T"), "Node id '__validation_check' is reserved for a node the compiler adds itself"},
        {environment("__validation_python_env"),
         "Node id '__validation_python_env_env_creation_script' is reserved for a node the compiler adds itself"},
    };
    // The room holds the two leaves that the scripting cases name as dependencies. It is passed to
    // every compile below.
    auto r = room({raw_leaf("up", "../x"), raw_leaf("dot", "./")});
    for (const auto& [text, message] : refused) {
        EXPECT_EQ(compile_node(text, r).error(), message) << text;
    }
    // Names that stay inside their directory are fine, and so is an empty region: it cannot lead
    // the request to another host.
    EXPECT_TRUE(compile_node(export_node(R"({"aws":{"objectKey":"k","bucket":"b","region":""}})", user_r,
                                         R"({"raw":[]})"), r).result);
    // "." segments and ".." inside a file name such as "a..b.py" stay within the directory, so
    // this name is accepted.
    EXPECT_TRUE(compile_node(scripting("c", "C", "\"r\"", "[]", R"([{"name":"lib/./a..b.py","content":""}])"), r).result);
}

// Control characters in a name that becomes a path, and names that the SQLite worker would read
// as options. Refusals show the name escaped.
TEST(UnsafeNames, ControlCharactersAndOptionLikeArguments) {
    // Used for names containing a control character. Such names are shown double-quoted with
    // escapes, as in "..\0".
    const std::string control = " cannot be used as a file name: it must not contain control characters";
    // Used for names starting with '-', which are shown single-quoted as usual.
    const std::string option = " cannot be used as a command-line argument: it must not begin with '-'";
    // Builds a sqlite node with the given name and a single table "a" read from node input.
    const auto sqlite = [](std::string_view name, std::string_view input) {
        return computation("l", name, "sqlite",
                           R"({"staticContentSpecificationId":"driver","sqliteSpecificationId":"python",)"
                           R"("statement":"SELECT","dependencies":[{"tableName":"a","nodeId":")" +
                               std::string(input) + R"("}],"enableLogsOnError":true,"enableLogsOnSuccess":true})");
    };
    const std::vector<std::pair<std::string, std::string>> refused{
        {scripting("c", "C", "\"r\"", R"(["nul"])"), R"(Node name "..\0")" + control},
        {scripting("c", "C", "\"r\"", R"(["ws"])"), R"(Node name "\t..\n")" + control},
        {scripting("c", "C", "\"r\"", "[]", R"([{"name":"a\u007f.py","content":""}])"),
         R"(Script name "a\u{7f}.py")" + control},
        {scripting("c", "C", "\"r\"", "[]", R"([{"name":"a\u0085.py","content":""}])"),
         R"(Script name "a\u{85}.py")" + control},
        {dataset_sink("r", "s", R"({"zip":{"files":["..\u0000/b"]}})"), R"(File name "..\0/b")" + control},
        {export_node(aws_kind, user_r, R"({"zipSingleFile":"a\u001b.csv"})"), R"(File name "a\u{1b}.csv")" + control},
        {sqlite("L", "nul"), R"(Node name "..\0")" + control},
        {sqlite("L", "opt"), "Node name '--config=/etc/x'" + option},
        {sqlite("-L", "r"), "Node name '-L_configuration'" + option},
    };
    auto r = room({raw_leaf("nul", "..\\u0000"), raw_leaf("ws", "\\t..\\n"), raw_leaf("opt", "--config=/etc/x"),
                   raw_leaf("dash", "-x")});
    for (const auto& [text, message] : refused) {
        auto out = compile_node(text, r);
        EXPECT_EQ(out.error(), message) << text;
    }
    // A leading '-' is harmless where the name is only mounted, and inside a name everywhere.
    EXPECT_TRUE(compile_node(scripting("c", "C", "\"r\"", R"(["dash"])"), r).result);
    // A '-' inside the name "L-1" is accepted even by sqlite.
    EXPECT_TRUE(compile_node(sqlite("L-1", "r"), r).result);
}

}  // namespace
