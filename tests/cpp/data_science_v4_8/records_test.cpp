// JSON of the version 4 and version 6 node models and of the rooms and commits of versions 4 to
// 8: each case is one input and the record written back or the reader's message.
#include <gtest/gtest.h>

#include <string>

#include "vob/data_science/v4/version.hpp"
#include "vob/data_science/v5/version.hpp"
#include "vob/data_science/v6/version.hpp"
#include "vob/data_science/v7/version.hpp"
#include "vob/data_science/v8/version.hpp"
#include "vob/json/json.hpp"

namespace {

namespace ds = vob::data_science;
namespace json = vob::json;

// Returns the reader's message on failure. Otherwise it writes the record, reads that text back
// and expects an equal record, then returns the written text. One expected string therefore covers
// both outcomes.
template <class T>
std::string outcome(std::string_view text) {
    auto read = json::from_text<T>(text);
    // The expected texts in this file name no position, so the message is compared with them
    // whole.
    if (!read) return read.error().message;
    // The round trip catches a written form that would read back as a different record.
    auto again = json::from_text<T>(json::to_text(*read));
    EXPECT_TRUE(again.has_value() && *again == *read);
    return json::to_text(*read);
}

struct Case {
    std::string input;
    std::string expected;
};

template <class T>
void check(std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        // Labels any failure with the input that caused it.
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome<T>(c.input), c.expected);
    }
}

// The smallest required leaf, used inside nodes and commits alike.
const std::string raw = R"({"leaf":{"isRequired":true,"kind":{"raw":{}}}})";
// Serves as both input and expected output, so the null objectKey and the zipAllFiles export must
// survive the round trip unchanged.
const std::string export_node =
    R"({"kind":{"aws":{"objectKey":null,"bucket":"b","region":"r"}},"credentialsDependency":"k","specificationId":"s","dependency":{"name":"n","exportType":{"zipAllFiles":[]}}})";

// Version 6 nodes ignore unknown keys such as "x", read keys in any order or positionally, and
// refuse extra positional elements and repeated keys. Kinds are tagged objects, so a bare "leaf"
// is refused and "Leaf" is unknown. A computation given as a one-element array is read
// positionally and written back as an object.
TEST(OldNodeModels, NodesReadAndWriteNormalised) {
    check<ds::node_model_v6::NodeV6>({
        {R"({"kind":)" + raw + R"(,"name":"N","x":[{"a":1}],"id":"i"})", R"({"id":"i","name":"N","kind":)" + raw + "}"},
        {R"(["i","N",)" + raw + "]", R"({"id":"i","name":"N","kind":)" + raw + "}"},
        {R"(["i","N"])", "invalid length 2, expected struct NodeV6 with 3 elements"},
        {R"(["i","N",)" + raw + ",1]", "trailing characters"},
        {R"({"id":"i","kind":)" + raw + "}", "missing field `name`"},
        {R"({"name":"N"})", "missing field `id`"},
        {R"({"id":"i","id":"i","name":"N","kind":)" + raw + "}", "duplicate field `id`"},
        {R"({"id":"i","name":"N","kind":"leaf"})", "invalid type: unit variant, expected newtype variant"},
        {R"({"id":"i","name":"N","kind":{"Leaf":{}}})", "unknown variant `Leaf`, expected `leaf` or `computation`"},
        {R"({"id":"i","name":"N","kind":{"computation":[{"post":{"specificationId":"s","dependency":"d","useMockBackend":false}}]}})",
         R"({"id":"i","name":"N","kind":{"computation":{"kind":{"post":{"specificationId":"s","dependency":"d","useMockBackend":false}}}}})"},
        {R"({"id":"i","name":"N","kind":{"computation":{"kind":{"exportConnector":)" + export_node + "}}}}",
         R"({"id":"i","name":"N","kind":{"computation":{"kind":{"exportConnector":)" + export_node + "}}}}"},
        {R"({"id":"i","name":"N","kind":{"computation":{"kind":{"importConnector":{"kind":{"azure":[]},"credentialsDependency":"k","specificationId":"s"}}}}})",
         "unknown variant `azure`, expected `aws`"},
        {R"({"id":"i","name":"N","kind":{"computation":{"kind":{"exportConnector":{"kind":{"aws":{"bucket":"b","region":"r"}},"credentialsDependency":null,"specificationId":"s"}}}}})",
         "invalid type: null, expected a string"},
    });
    // The version 4 node lists fewer computation kinds, without preview, and a computation needs
    // its kind wrapper.
    check<ds::node_model_v4::NodeV2>({
        {R"({"id":"i","name":"N","kind":{"computation":{"kind":{"preview":{"dependency":"d","quotaBytes":1}}}}})",
         "unknown variant `preview`, expected one of `sql`, `sqlite`, `scripting`, `syntheticData`, `s3Sink`, "
         "`match`, `post`"},
        {R"({"id":"i","name":"N","kind":{"computation":{"sql":{}}}})", "missing field `kind`"},
        {R"({"id":"i","name":"N","kind":"sql"})", "unknown variant `sql`, expected `leaf` or `computation`"},
        {R"({"id":"i","name":"N","kind":{"computation":[]}})",
         "invalid length 0, expected struct ComputationNodeV2 with 1 element"},
    });
}

// A configuration of version N: the fourteen members of version 4, then `more`.
std::string configuration(std::string_view more) {
    // `more` is appended right after the last member, so it must begin with a comma, or be empty
    // for version 4.
    return R"({"id":"r","title":"T","description":"","participants":[],"nodes":[],"enableDevelopment":false,"enclaveRootCertificatePem":"","enclaveSpecifications":[],"dcrSecretIdBase64":null,"enableServersideWasmValidation":false,"enableTestDatasets":false,"enablePostWorker":false,"enableSqliteWorker":false,"enableSafePythonWorkerStacktrace":false)" +
           std::string(more) + "}";
}

TEST(OldRooms, ConfigurationsHaveTheMembersOfTheirVersion) {
    // Each snippet starts with a comma so it can be joined onto the version 4 members.
    const std::string empty = R"(,"enableAllowEmptyFilesInValidation":false)";
    const std::string airlock = R"(,"enableAirlock":true)";
    const std::string spark = R"(,"enableForceSparkValidation":false)";
    // Version 4 drops the empty-files member it does not know and refuses the capitalised variant.
    check<ds::v4::Version::Room>({
        {R"({"static":)" + configuration(empty) + "}", R"({"static":)" + configuration("") + "}"},
        {R"({"static":"x"})", "invalid type: string \"x\", expected struct DataScienceDataRoomConfigurationV4"},
        {R"({"Static":{}})", "unknown variant `Static`, expected `static` or `interactive`"},
    });
    // From version 5 the empty-files flag is required, and interactive rooms also need
    // enableAutomergeFeature.
    check<ds::v5::Version::Room>({
        {R"({"static":)" + configuration("") + "}", "missing field `enableAllowEmptyFilesInValidation`"},
        {R"({"interactive":{"initialConfiguration":)" + configuration(empty) + R"(,"commits":[]}})",
         "missing field `enableAutomergeFeature`"},
    });
    // Version 7 requires the airlock flag and drops the spark flag.
    check<ds::v7::Version::Room>({
        {R"({"static":)" + configuration(empty + airlock + spark) + "}",
         R"({"static":)" + configuration(empty + airlock) + "}"},
        {R"({"static":)" + configuration(empty) + "}", "missing field `enableAirlock`"},
    });
    // Version 8 writes a missing spark flag as false, so a sixteen-element array, with airlock
    // true as its last member, is accepted. Fifteen elements are refused, even though the message
    // counts seventeen. An eighteen-element array leaves trailing characters, and null or a
    // repeated spark key is refused.
    check<ds::v8::Version::Room>({
        {R"({"static":)" + configuration(empty + airlock) + "}",
         R"({"static":)" + configuration(empty + airlock + spark) + "}"},
        {R"({"static":)" + configuration(empty + airlock + R"(,"enableForceSparkValidation":null)") + "}",
         "invalid type: null, expected a boolean"},
        {R"({"static":)" + configuration(empty + airlock + spark + spark) + "}",
         "duplicate field `enableForceSparkValidation`"},
        {R"({"static":["r","T","",[],[],false,"",[],null,false,false,false,false,false,false,true]})",
         R"({"static":)" + configuration(empty + airlock + spark) + "}"},
        {R"({"static":["r","T","",[],[],false,"",[],null,false,false,false,false,false,false]})",
         "invalid length 15, expected struct DataScienceDataRoomConfigurationV8 with 17 elements"},
        {R"({"static":["r","T","",[],[],false,"",[],null,false,false,false,false,false,false,true,true,1]})",
         "trailing characters"},
    });
}

TEST(OldCommits, CommitsNameTheirVersionAndKind) {
    // An addComputation commit kind that wraps the raw leaf node.
    const std::string add = R"({"addComputation":{"node":{"id":"i","name":"N","kind":)" + raw +
                            R"(},"analysts":["a"],"enclaveSpecifications":[]}})";
    // Already in written form and key order, so it must come back unchanged.
    const std::string commit = R"({"id":"c","name":"C","enclaveDataRoomId":"zz","historyPin":"","kind":)" + add + "}";
    // Version 4 commits need the room id, have five positional members, and take analysts only as
    // strings.
    check<ds::v4::Version::Commit>({
        {commit, commit},
        {R"({"id":"c","name":"C","historyPin":""})", "missing field `enclaveDataRoomId`"},
        {R"(["c","C","",""])", "invalid length 4, expected struct DataScienceCommitV4 with 5 elements"},
        {R"({"id":"c","name":"C","enclaveDataRoomId":"","historyPin":"","kind":"addComputation"})",
         "invalid type: unit variant, expected newtype variant"},
        {R"({"id":"c","name":"C","enclaveDataRoomId":"","historyPin":"","kind":{"addComputation":{"node":{"id":"i","name":"N","kind":)" +
             raw + R"(},"analysts":[1],"enclaveSpecifications":[]}}})",
         "invalid type: integer `1`, expected a string"},
    });
    // Version 6 knows only addComputation as a commit kind and names its record in type errors.
    check<ds::v6::Version::Commit>({
        {commit, commit},
        {R"({"id":"c","name":"C","enclaveDataRoomId":"","historyPin":"","kind":{"add":{}}})",
         "unknown variant `add`, expected `addComputation`"},
        {"\"c\"", "invalid type: string \"c\", expected struct DataScienceCommitV6"},
    });
}

}  // namespace
