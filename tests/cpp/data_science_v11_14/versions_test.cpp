/*
 * Tests versions 9 to 16 of the data-science model. It covers how each version's node-compiler
 * policy treats a table leaf's enclave specifications, and that a room upgraded step by step from
 * version 10 to 15 is written and read exactly as the input. It also checks that readers name the
 * record and its version in their errors. The read helper parses a record and reports a failed
 * read as a test failure, and table_leaf supplies the one node the compiler cases use.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vob/data_science/v9/version.hpp"
#include "vob/data_science/v10/version.hpp"
#include "vob/data_science/v11/version.hpp"
#include "vob/data_science/v12/version.hpp"
#include "vob/data_science/v13/version.hpp"
#include "vob/data_science/v14/version.hpp"
#include "vob/data_science/v15/version.hpp"
#include "vob/json/json.hpp"

namespace {

namespace ds = vob::data_science;
namespace nm = vob::data_science::node_model;
namespace json = vob::json;

// These fail the build, not a test, if a version type stops meeting the ds::Version concept.
static_assert(ds::Version<ds::v11::Version>);
static_assert(ds::Version<ds::v12::Version>);
static_assert(ds::Version<ds::v13::Version>);
static_assert(ds::Version<ds::v14::Version>);

// Parses text as T. On failure it records a non-fatal failure with the displayed error and returns
// a default T, so the test goes on to report further mismatches.
template <class T>
T read(std::string_view text) {
    auto value = json::from_text<T>(text);
    // The ternary calls error() only when the read failed.
    EXPECT_TRUE(value.has_value()) << (value ? "" : value.error().display());
    return value ? std::move(*value) : T{};
}

// A required table leaf "t" whose validation names "driver" and "python" as its specifications and
// asks to drop invalid rows, the setting the version 9 policy refuses.
nm::NodeV9 table_leaf() {
    return read<nm::NodeV9>(
        R"({"id":"t","name":"T","kind":{"leaf":{"isRequired":true,"kind":{"table":{"columns":[],)"
        R"("validationNode":{"staticContentSpecificationId":"driver","pythonSpecificationId":"python",)"
        R"("validation":{},"dropInvalidRows":true}}}}}})");
}

// Keeps the element ids in order, so tests can check which elements were added and in what order.
std::vector<std::string> ids(const nm::Elements& elements) {
    std::vector<std::string> out;
    for (const auto& element : elements) out.push_back(element.id);
    return out;
}

struct TableCase {
    // Points at one of the version namespaces' policy objects; the case does not own it.
    const nm::NodeCompilerPolicy* policy;
    nm::WorkerProtocols specifications;
    std::string_view error;  // empty: compiles
};

// Worked reading of the table: versions 11 and 12 need only the python specification, 13 and 14
// also look up the driver one, and 15 compiles with python alone again. With no specifications at
// all, version 14 fails on python first, and version 9 refuses dropping invalid rows whatever it
// is offered.
TEST(NodeCompiler, TableLeavesLookUpTheirDriverSpecificationFromVersion13) {
    // Each entry pairs a specification id with a worker protocol number.
    const nm::WorkerProtocols python_only{{"python", 2}};
    const nm::WorkerProtocols both{{"python", 2}, {"driver", 1}};
    const std::vector<TableCase> cases{
        {&ds::v11::policy, python_only, ""},
        {&ds::v12::policy, python_only, ""},
        {&ds::v13::policy, python_only, "No driver enclave specification found for 'driver'"},
        {&ds::v14::policy, python_only, "No driver enclave specification found for 'driver'"},
        {&ds::v15::policy, python_only, ""},
        {&ds::v13::policy, both, ""},
        {&ds::v14::policy, {}, "No python enclave specification found for 'python'"},
        {&ds::v9::policy, both, "Validation for table node within a V9 DCR does not support dropping invalid rows"},
    };
    for (const auto& [policy, specifications, error] : cases) {
        // The map holds only the leaf itself under its id.
        const nm::NodeMap nodes{{"t", table_leaf()}};
        nm::Elements elements;
        auto compiled = nm::add_node_configuration_elements(table_leaf(),
                                                            nm::NodeCompilation{*policy, elements, specifications, nodes});
        if (error.empty()) {
            EXPECT_TRUE(compiled) << compiled.error().message;
            // On success the upload node comes first and the validation check last.
            EXPECT_EQ(ids(elements).front(), "t_leaf");
            EXPECT_EQ(ids(elements).back(), "t_validation_check");
        } else {
            ASSERT_FALSE(compiled);
            EXPECT_EQ(compiled.error().message, error);
            // A failed lookup leaves the upload node; the caller discards the whole list.
            if (error.starts_with("No ")) {
                EXPECT_EQ(ids(elements), std::vector<std::string>{"t_leaf"});
            }
        }
    }
}

// The same text is read as a version 10 room and upgraded one step at a time. After each step it
// must be written back as the input text, or must equal a fresh read in that version, so no member
// is lost or reset on the way.
TEST(Records, Versions10To15CarryEveryMemberAlongTheUpgrades) {
    const std::string configuration =
        R"({"id":"r","title":"T","description":"D","participants":[{"user":"u","permissions":[{"manager":{}}]}],)"
        R"("nodes":[{"id":"cred","name":"Cred","kind":{"leaf":{"isRequired":true,"kind":{"raw":{}}}}}],)"
        R"("enableDevelopment":true,"enclaveRootCertificatePem":"pem","enclaveSpecifications":[],)"
        R"("dcrSecretIdBase64":"c2VjcmV0","enableServersideWasmValidation":true,"enableTestDatasets":true,)"
        R"("enablePostWorker":false,"enableSqliteWorker":true,"enableSafePythonWorkerStacktrace":false,)"
        R"("enableAllowEmptyFilesInValidation":true,"enableAirlock":false,"enableForceSparkValidation":true})";
    const std::string room = R"({"interactive":{"initialConfiguration":)" + configuration +
                             R"(,"commits":[{"id":"c","name":"n","enclaveDataRoomId":"xx","historyPin":"yy",)"
                             R"("kind":{"addComputation":{"node":{"id":"a","name":"A","kind":{"leaf":{"isRequired":false,)"
                             R"("kind":{"raw":{}}}}},"analysts":["u"],"enclaveSpecifications":[]}}},)"
                             R"({"id":"d","name":"m","enclaveDataRoomId":"zz","historyPin":"ww",)"
                             R"("kind":{"addComputation":{"node":{"id":"b","name":"B","kind":{"leaf":{"isRequired":true,)"
                             R"("kind":{"raw":{}}}}},"analysts":[],"enclaveSpecifications":[]}}}],"enableAutomergeFeature":false}})";
    // Each upgrade takes the previous room by value; moving hands it over because the older room
    // is not used again.
    auto v11 = ds::v11::Version::upgrade(read<ds::v10::Version::Room>(room));
    EXPECT_EQ(json::to_text(v11), room);
    auto v12 = ds::v12::Version::upgrade(std::move(v11));
    EXPECT_EQ(json::to_text(v12), room);
    auto v13 = ds::v13::Version::upgrade(std::move(v12));
    EXPECT_EQ(v13, read<ds::v13::Version::Room>(room));
    auto v14 = ds::v14::Version::upgrade(std::move(v13));
    EXPECT_EQ(json::to_text(v14), room);
    auto v15 = ds::v15::Version::upgrade(std::move(v14));
    EXPECT_EQ(v15, read<ds::v15::Version::Room>(room));

    // A static room takes the other branch of the room variant, so this checks that the version 14
    // upgrade keeps it too.
    const std::string static_room = R"({"static":)" + configuration + "}";
    EXPECT_EQ(json::to_text(ds::v14::Version::upgrade(read<ds::v13::Version::Room>(static_room))),
              static_room);
}

TEST(Records, ReadersNameTheVersionsRecords) {
    // Holds a reader's message and the start it must have.
    struct Case {
        std::string message;
        std::string expected;
    };
    const std::vector<Case> cases{
        {json::from_text<ds::v11::Version::Commit>(R"(["c","n"])").error().message,
         "invalid length 2, expected struct DataScienceCommitV11 with 5 elements"},
        {json::from_text<nm::data_room::InteractiveDataScienceDataRoom<12>>("5").error().message,
         "invalid type: integer `5`, expected struct InteractiveDataScienceDataRoomV12"},
        {json::from_text<nm::data_room::DataScienceDataRoomConfiguration<13>>("[1]").error().message,
         "invalid type: integer `1`, expected a string"},
        {json::from_text<nm::data_room::DataScienceDataRoomConfiguration<14>>("[]").error().message,
         "invalid length 0, expected struct DataScienceDataRoomConfigurationV14 with 17 elements"},
        {json::from_text<ds::v14::Version::Room>(R"({"dynamic":{}})").error().message,
         "unknown variant `dynamic`, expected `static` or `interactive`"},
    };
    // Compared by prefix, so any trailing position text in a message does not matter.
    for (const auto& [message, expected] : cases) EXPECT_TRUE(message.starts_with(expected)) << message;
}

}  // namespace
