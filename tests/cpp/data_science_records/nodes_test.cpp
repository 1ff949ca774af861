// S3 sink, match, post and preview nodes, and the match node's configuration file.
#include <gtest/gtest.h>

#include "outcome.hpp"
#include "vob/data_science/shared/records/leaf_sqlite_post.hpp"
#include "vob/data_science/shared/records/matching.hpp"
#include "vob/data_science/shared/records/preview_sink_connectors.hpp"
#include "vob/data_science/shared/records/s3_sink.hpp"

namespace {

using namespace vob::data_science::shared;
using vob::data_science::shared::PostComputationNode;
using vob::data_science::shared::PreviewComputationNode;
using dsr::check_cases;
namespace json = vob::json;

TEST(NodeRecords, S3SinkComputationNode) {
    // Region defaults to empty and s3Provider to Aws, and both are written even when they hold the
    // default. Gcs may also be read in the form {"Gcs":null}. For the array ["s","e"], region at
    // position 2 has a default, so the first missing required field is at position 3 and the error
    // reports length 3. Provider names are case-sensitive, and a null region is refused even
    // though region has a default.
    check_cases<S3SinkComputationNode>({
        {R"({"specificationId":"s3-spec","endpoint":"store-endpoint","region":"eu-west-1",)"
         R"("credentialsDependencyId":"s3-credentials","uploadDependencyId":"report","s3Provider":"Aws"})",
         R"({"specificationId":"s3-spec","endpoint":"store-endpoint","region":"eu-west-1",)"
         R"("credentialsDependencyId":"s3-credentials","uploadDependencyId":"report","s3Provider":"Aws"})"},
        // Region and provider are defaulted, and written back even when they hold the default.
        {R"({"uploadDependencyId":"u","credentialsDependencyId":"c","endpoint":"e","specificationId":"s"})",
         R"({"specificationId":"s","endpoint":"e","region":"","credentialsDependencyId":"c",)"
         R"("uploadDependencyId":"u","s3Provider":"Aws"})"},
        {R"({"specificationId":"s","endpoint":"e","credentialsDependencyId":"c","uploadDependencyId":"u","s3Provider":{"Gcs":null}})",
         R"({"specificationId":"s","endpoint":"e","region":"","credentialsDependencyId":"c",)"
         R"("uploadDependencyId":"u","s3Provider":"Gcs"})"},
        {R"(["s","e","","c","u"])",
         R"({"specificationId":"s","endpoint":"e","region":"","credentialsDependencyId":"c",)"
         R"("uploadDependencyId":"u","s3Provider":"Aws"})"},
        {R"(["s","e","r","c","u","Gcs"])",
         R"({"specificationId":"s","endpoint":"e","region":"r","credentialsDependencyId":"c",)"
         R"("uploadDependencyId":"u","s3Provider":"Gcs"})"},
        // A short array names the first required field without an element, counted from 0.
        {R"(["s","e"])",
         "invalid length 3, expected struct S3SinkComputationNode with 6 elements at line 1 column 9"},
        {R"(["s","e","r","c"])",
         "invalid length 4, expected struct S3SinkComputationNode with 6 elements at line 1 column 17"},
        {R"({"specificationId":"s","endpoint":"e","region":null})",
         "invalid type: null, expected a string at line 1 column 51"},
        {R"({"specificationId":"s","endpoint":"e","s3Provider":null})", "expected value at line 1 column 52"},
        {R"({"specificationId":"s","s3Provider":)", "EOF while parsing a value at line 1 column 36"},
        {R"({"s3Provider":"aws"})", "unknown variant `aws`, expected `Aws` or `Gcs` at line 1 column 19"},
        {R"({"s3Provider":"GCS"})", "unknown variant `GCS`, expected `Aws` or `Gcs` at line 1 column 19"},
        {R"({"specificationId":"s","uploadDependencyId":"u"})", "missing field `endpoint` at line 1 column 48"},
        {R"({"uploadDependencyId":"u"})", "missing field `specificationId` at line 1 column 26"},
    });
}

// config is a JSON string whose content is itself JSON text. The node stores it as a string
// without reading it.
constexpr std::string_view match_node =
    R"({"staticContentSpecificationId":"static-spec","specificationId":"python-spec","output":"/output",)"
    R"("dependencies":["customers-a","customers-b"],)"
    R"("config":"{\"query\":{\"and\":[{\"==\":[{\"var\":\"email_a\"},{\"var\":\"email_b\"}]}]}}",)"
    R"("enableLogsOnError":true,"enableLogsOnSuccess":false})";

TEST(NodeRecords, MatchingComputationNode) {
    // config stays an opaque string even when it is not JSON, and unknown keys such as comment are
    // dropped. An object in place of the string is refused. The array form needs all seven
    // positions.
    check_cases<MatchingComputationNode>({
        {match_node, match_node},
        {R"({"comment":1,"staticContentSpecificationId":"a","specificationId":"b","output":"o","dependencies":[],)"
         R"("config":"not json","enableLogsOnError":false,"enableLogsOnSuccess":true})",
         R"({"staticContentSpecificationId":"a","specificationId":"b","output":"o","dependencies":[],)"
         R"("config":"not json","enableLogsOnError":false,"enableLogsOnSuccess":true})"},
        {R"(["a","b","o",["d"],"{}",true,true])",
         R"({"staticContentSpecificationId":"a","specificationId":"b","output":"o","dependencies":["d"],)"
         R"("config":"{}","enableLogsOnError":true,"enableLogsOnSuccess":true})"},
        {R"(["a","b","o",["d"],"{}",true])",
         "invalid length 6, expected struct MatchingComputationNode with 7 elements at line 1 column 29"},
        {R"({"config":{"query":{"var":"x"}}})", "invalid type: map, expected a string at line 1 column 10"},
        {"{}", "missing field `staticContentSpecificationId` at line 1 column 2"},
    });
}

TEST(NodeRecords, Expr) {
    // Each expression is an object with exactly one key from or, ==, and and var. The operators
    // take arrays and var takes a string. Whitespace in the input does not appear in the output.
    check_cases<Expr>({
        {R"({"or":[{"and":[{"==":[{"var":"a.x"},{"var":"b.y"}]}]},{"==":[{"var":"a.z"},{"var":"b.z"}]}]})",
         R"({"or":[{"and":[{"==":[{"var":"a.x"},{"var":"b.y"}]}]},{"==":[{"var":"a.z"},{"var":"b.z"}]}]})"},
        {R"({"or":[]})", R"({"or":[]})"},
        {R"({ "==" : [ {"var":"a"} ] })", R"({"==":[{"var":"a"}]})"},
        {R"({"or":[],"and":[]})", "expected value at line 1 column 8"},
        {R"({"not":[]})", "unknown variant `not`, expected one of `or`, `==`, `and`, `var` at line 1 column 6"},
        {R"({"var":["a"]})", "invalid type: sequence, expected a string at line 1 column 7"},
        {R"({"and":{"var":"a"}})", "invalid type: map, expected a sequence at line 1 column 7"},
        {R"("or")", "invalid type: unit variant, expected newtype variant"},
        {R"(["or"])", "expected value at line 1 column 1"},
        {"1", "expected value at line 1 column 1"},
    });
}

// Each or adds an object and an array, so 63 of them plus the var object give 127 levels, and that
// text round-trips unchanged. One more wrapper makes 129 levels, and reading it fails.
TEST(NodeRecords, ExprNestingIsLimited) {
    std::string deep;
    for (int i = 0; i < 63; ++i) deep += R"({"or":[)";
    deep += R"({"var":"x"})";
    for (int i = 0; i < 63; ++i) deep += "]}";
    // 63 operators and the var make 127 levels of objects and arrays.
    EXPECT_EQ(dsr::outcome<Expr>(deep), deep);
    const std::string deeper = R"({"or":[)" + deep + "]}";
    // Only the start of the message is compared, so the position it reports is left unchecked.
    EXPECT_EQ(dsr::outcome<Expr>(deeper).substr(0, 26), "recursion limit exceeded a");
}

// A default node except for config, the only field these tests feed to try_from.
MatchingComputationNode node_with_config(std::string config) {
    MatchingComputationNode node;
    node.config = std::move(config);
    return node;
}

TEST(NodeRecords, MatchingConfigurationIsBuiltFromTheQueryAlone) {
    // try_from keeps only the query from the node's config. round, epsilon and sensitivity come
    // out as 100, 1 and 10 whatever the text held, and dependency_paths stays empty until
    // set_dependency_paths fills it. Whitespace around the text is accepted.
    auto config = MatchingComputeNodeConfig::try_from(
        node_with_config(R"( {"round":5,"query":{"and":[{"==":[{"var":"email_a"},{"var":"email_b"}]}]},)"
                         R"("epsilon":-3,"sensitivity":"x","dependency_paths":["p"]} )"));
    ASSERT_TRUE(config.has_value()) << config.error().message;
    EXPECT_EQ(config->round, 100);
    EXPECT_EQ(config->epsilon, 1);
    EXPECT_EQ(config->sensitivity, 10);
    EXPECT_TRUE(config->dependency_paths.empty());
    config->set_dependency_paths({"customers-a", "customers-b"});
    EXPECT_EQ(json::to_text(*config),
              R"({"query":{"and":[{"==":[{"var":"email_a"},{"var":"email_b"}]}]},"round":100,"epsilon":1,)"
              R"("sensitivity":10,"dependency_paths":["customers-a","customers-b"]})");

    // Read back from its own file, only the query is kept.
    const auto reread = json::from_text<MatchingComputeNodeConfig>(json::to_text(*config));
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(reread->query, config->query);
    EXPECT_TRUE(reread->dependency_paths.empty());

    // A one-element array is read positionally as the query.
    const auto from_array = MatchingComputeNodeConfig::try_from(node_with_config(R"([{"or":[]}])"));
    ASSERT_TRUE(from_array.has_value());
    EXPECT_EQ(json::to_text(*from_array),
              R"({"query":{"or":[]},"round":100,"epsilon":1,"sensitivity":10,"dependency_paths":[]})");
}

TEST(NodeRecords, MatchingConfigurationReading) {
    // Reading keeps query alone and ignores the other fields, even a dependency_paths of the wrong
    // type. Duplicate query keys and a second array element fail.
    check_cases<MatchingComputeNodeConfig>({
        {R"({"query":{"var":"x"},"round":5,"dependency_paths":7})",
         R"({"query":{"var":"x"},"round":100,"epsilon":1,"sensitivity":10,"dependency_paths":[]})"},
        {R"([{"==":[]}])", R"({"query":{"==":[]},"round":100,"epsilon":1,"sensitivity":10,"dependency_paths":[]})"},
        {"[]", "invalid length 0, expected struct MatchingComputeNodeConfig with 1 element at line 1 column 2"},
        {R"([{"or":[]},{"or":[]}])", "trailing characters at line 1 column 12"},
        {"{}", "missing field `query` at line 1 column 2"},
        {R"({"query":{"var":"x"},"query":{"var":"x"}})", "duplicate field `query` at line 1 column 28"},
        {R"("q")", "invalid type: string \"q\", expected struct MatchingComputeNodeConfig at line 1 column 3"},
    });
}

TEST(NodeRecords, MatchingConfigurationFaults) {
    // Every malformed config, including empty text, trailing text, a non-string var and null,
    // collapses into the same fixed message without the reader's detail.
    for (const std::string config : {
             "", "{}", "[]", R"([{"or":[]},{"or":[]}])", R"({"query":{"var":"x"}} x)",
             R"({"query":{"var":"x"},"query":{"var":"x"}})", R"({"query":{"var":1}})",
             R"({"query":"or"})", "null", R"({"query":{"var":"x"})",
         }) {
        const auto result = MatchingComputeNodeConfig::try_from(node_with_config(config));
        ASSERT_FALSE(result.has_value()) << config;
        EXPECT_EQ(result.error().message, "Failed to deserialise Match node config") << config;
    }
}

TEST(NodeRecords, PostAndPreview) {
    // A post node requires useMockBackend. A preview node's quotaBytes must be an unsigned 64-bit
    // integer: 18446744073709551615 passes, one more is read as a float and refused, and negatives
    // and fractions are refused too.
    check_cases<PostComputationNode>({
        {R"({"specificationId":"post-spec","dependency":"report","useMockBackend":false})",
         R"({"specificationId":"post-spec","dependency":"report","useMockBackend":false})"},
        {R"(["s","d",true])", R"({"specificationId":"s","dependency":"d","useMockBackend":true})"},
        {R"(["s","d"])", "invalid length 2, expected struct PostComputationNode with 3 elements at line 1 column 9"},
        {R"({"specificationId":"s","dependency":"d"})", "missing field `useMockBackend` at line 1 column 40"},
    });
    check_cases<PreviewComputationNode>({
        {R"({"dependency":"report","quotaBytes":1048576})", R"({"dependency":"report","quotaBytes":1048576})"},
        {R"({"quotaBytes":0,"dependency":"d","x":[]})", R"({"dependency":"d","quotaBytes":0})"},
        {R"(["d",18446744073709551615])", R"({"dependency":"d","quotaBytes":18446744073709551615})"},
        {R"(["d"])", "invalid length 1, expected struct PreviewComputationNode with 2 elements at line 1 column 5"},
        {R"({"dependency":"d","quotaBytes":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 33"},
        {R"({"dependency":"d","quotaBytes":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 34"},
        {R"({"dependency":"d","quotaBytes":18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 51"},
    });
}

}  // namespace
