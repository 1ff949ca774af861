// The upgrade road of data-science versions 4 to 8: each step on its own, the whole road from
// version 4 to the newest version this build holds without a gap, and what the upgraded commits'
// history pins still name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vob/data_science/shared/history_pin.hpp"
#include "vob/data_science/v10/version.hpp"
#include "vob/data_science/v4/version.hpp"
#include "vob/data_science/v5/version.hpp"
#include "vob/data_science/v6/version.hpp"
#include "vob/data_science/v7/version.hpp"
#include "vob/data_science/v8/version.hpp"
#include "vob/data_science/v9/version.hpp"
#include "vob/data_science/versions.hpp"
#include "vob/json/json.hpp"

namespace {

namespace ds = vob::data_science;
namespace json = vob::json;

static_assert(ds::Version<ds::v4::Version> && ds::Version<ds::v5::Version> && ds::Version<ds::v6::Version> &&
              ds::Version<ds::v7::Version> && ds::Version<ds::v8::Version>);

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

const std::string room_id = "\xc0\xff\xee";
constexpr std::string_view table =
    R"({"id":"t","name":"T","kind":{"leaf":{"isRequired":true,"kind":{"table":{"columns":[],"validationNode":{"staticContentSpecificationId":"d","pythonSpecificationId":"p","validation":{}}}}}}})";
constexpr std::string_view specs =
    R"([{"id":"d","attestationProtoBase64":"AA==","workerProtocol":2},{"id":"p","attestationProtoBase64":"AA==","workerProtocol":3}])";

std::string script(std::string_view id, std::string_view dependency) {
    return R"({"id":")" + std::string(id) + R"(","name":")" + std::string(id) +
           R"(","kind":{"computation":{"kind":{"scripting":{"staticContentSpecificationId":"d","scriptingSpecificationId":"p","scriptingLanguage":"python","output":"","mainScript":{"name":"m.py","content":"x"},"additionalScripts":[],"dependencies":[")" +
           std::string(dependency) + R"("],"enableLogsOnError":false,"enableLogsOnSuccess":false}}}}})";
}

std::string commit(std::string_view id, std::string_view pin_hex, const std::string& node,
                   std::string_view analysts) {
    return R"({"id":")" + std::string(id) + R"(","name":"c","enclaveDataRoomId":"c0ffee","historyPin":")" +
           std::string(pin_hex) + R"(","kind":{"addComputation":{"node":)" + node + R"(,"analysts":)" +
           std::string(analysts) + R"(,"enclaveSpecifications":[]}}})";
}

// A version 4 room (`flags` after "enableSafePythonWorkerStacktrace") with the table leaf t, the
// data owner o of t, and `commits`.
std::string room_text(std::string_view flags, std::string_view commits) {
    return R"({"interactive":{"initialConfiguration":{"id":"c0ffee","title":"R","description":"","participants":[{"user":"o","permissions":[{"dataOwner":{"nodeId":"t"}}]}],"nodes":[)" +
           std::string(table) + "," + script("s", "t") +
           R"(],"enableDevelopment":false,"enclaveRootCertificatePem":"","enclaveSpecifications":)" +
           std::string(specs) +
           R"(,"dcrSecretIdBase64":null,"enableServersideWasmValidation":false,"enableTestDatasets":false,"enablePostWorker":false,"enableSqliteWorker":false,"enableSafePythonWorkerStacktrace":true)" +
           std::string(flags) + R"(},"commits":)" + std::string(commits) + R"(,"enableAutomergeFeature":true}})";
}

// The commits c1 (adding a script node on t, its analysts `analysts`) and c2 on the state after
// c1, as version 4 compiles them.
std::string chained_commits(std::string_view analysts) {
    const std::string initial = hex(ds::shared::generate_history_pin(room_id, {}));
    const std::string first = commit("c1", initial, script("a", "t"), analysts);
    auto room = json::from_text<ds::v4::Version::Room>(room_text("", "[" + first + "]"));
    EXPECT_TRUE(room.has_value());
    auto compiled = ds::v4::Version::compile(std::move(*room));
    EXPECT_TRUE(compiled.has_value());
    const std::string pin = hex(ds::shared::generate_history_pin(room_id, compiled->commits()));
    return "[" + first + "," + commit("c2", pin, script("b", "a"), "[]") + "]";
}

template <class To, class From>
auto step(From room) {
    return To::upgrade(std::move(room));
}

TEST(OldVersionsUpgrade, TheRoadFromVersion4ConvertsNodesAndResetsTheFlagsItNames) {
    const std::string commits = chained_commits("[]");
    auto four = json::from_text<ds::v4::Version::Room>(room_text("", commits));
    ASSERT_TRUE(four.has_value());
    // A member the next version adds is false there, whatever the room held before.
    auto four_flagged = *four;
    std::get<1>(four_flagged).initial_configuration.enable_allow_empty_files_in_validation = true;
    auto five = step<ds::v5::Version>(four_flagged);
    EXPECT_EQ(json::to_text(five), room_text(R"(,"enableAllowEmptyFilesInValidation":false)", commits));
    // Version 6 resets what version 5 held.
    std::get<1>(five).initial_configuration.enable_allow_empty_files_in_validation = true;
    auto six = step<ds::v6::Version>(five);
    const std::string six_flags = R"(,"enableAllowEmptyFilesInValidation":false,"enableAirlock":false)";
    EXPECT_EQ(json::to_text(six), room_text(six_flags, commits));
    std::get<1>(six).initial_configuration.enable_airlock = true;
    auto seven = step<ds::v7::Version>(six);
    EXPECT_TRUE(std::get<1>(seven).initial_configuration.enable_airlock);
    std::get<1>(seven).initial_configuration.enable_airlock = false;
    std::get<1>(seven).initial_configuration.enable_force_spark_validation = true;
    auto eight = step<ds::v8::Version>(seven);
    EXPECT_FALSE(std::get<1>(eight).initial_configuration.enable_force_spark_validation);
    std::get<1>(eight).initial_configuration.enable_force_spark_validation = true;
    auto nine = step<ds::v9::Version>(eight);
    auto ten = step<ds::v10::Version>(nine);
    // Python scripts name no environment; the flag version 8 held is not carried over.
    std::string expected = room_text(six_flags + R"(,"enableForceSparkValidation":false)", commits);
    const std::string python = R"("scriptingLanguage":"python")";
    for (auto at = expected.find(python); at != std::string::npos; at = expected.find(python, at)) {
        expected.replace(at, python.size(), R"("scriptingLanguage":{"python":{"customVirtualEnvironmentId":null}})");
    }
    EXPECT_EQ(json::to_text(ten), expected);

    // The commits keep their pins, and those pins still name the upgraded history: commits that
    // compile to the same bytes in version 10 compile on the upgraded room.
    auto compiled_four = ds::v4::Version::compile(*four);
    auto compiled_ten = ds::v10::Version::compile(ten);
    ASSERT_TRUE(compiled_four.has_value());
    ASSERT_TRUE(compiled_ten.has_value()) << compiled_ten.error().message;
    EXPECT_EQ(compiled_ten->commits(), compiled_four->commits());
    EXPECT_NE(compiled_ten->data_room, compiled_four->data_room);  // the table is validated anew

    // A further commit, on the state after both, compiles against the upgraded room's context.
    const std::string pin = hex(ds::shared::generate_history_pin(room_id, compiled_ten->commits()));
    auto further = json::from_text<ds::v10::Version::Commit>(
        R"({"id":"c3","name":"c","enclaveDataRoomId":"c0ffee","historyPin":")" + pin +
        R"(","kind":{"addComputation":{"node":{"id":"q","name":"q","kind":{"computation":{"kind":{"sql":{"specificationId":"p","statement":"SELECT 1","privacyFilter":null,"dependencies":[{"tableName":"b","nodeId":"b"}]}}}}},"analysts":["o"],"enclaveSpecifications":[]}}})");
    ASSERT_TRUE(further.has_value());
    auto third = ds::v10::Version::compile(std::move(*further), compiled_ten->context);
    ASSERT_TRUE(third.has_value()) << third.error().message;
    EXPECT_EQ(third->configuration_commit.data_room_history_pin,
              ds::shared::generate_history_pin(room_id, compiled_ten->commits()));
}

// Where version 10 compiles a commit to other bytes than version 4 did, the next commit's stored
// pin names no state of the upgraded history.
TEST(OldVersionsUpgrade, PinsStopMatchingWhereACommitCompilesDifferently) {
    struct Case {
        std::string_view analysts;  // of c1
        bool still_compiles;
    };
    for (const Case c : {Case{"[]", true}, Case{R"(["n"])", true},
                         // The data owner of t re-issued by c1: version 9 puts the validation-report
                         // permissions right after the data-owner role, version 4 after all roles.
                         Case{R"(["o"])", false}}) {
        SCOPED_TRACE(c.analysts);
        const std::string commits = chained_commits(c.analysts);
        auto four = json::from_text<ds::v4::Version::Room>(room_text("", commits));
        ASSERT_TRUE(four.has_value());
        auto ten = step<ds::v10::Version>(step<ds::v9::Version>(
            step<ds::v8::Version>(step<ds::v7::Version>(step<ds::v6::Version>(step<ds::v5::Version>(*four))))));
        auto compiled = ds::v10::Version::compile(std::move(ten));
        EXPECT_EQ(compiled.has_value(), c.still_compiles);
        if (!compiled) {
            EXPECT_EQ(compiled.error().message, "History pin does not refer to an existing history");
        }
    }
}

}  // namespace
