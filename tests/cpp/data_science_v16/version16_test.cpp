/*
 * Tests version 16 against version 15. Their policies share everything but the validation package,
 * and a Snowflake import compiles under version 16 into environment elements, scripts and a
 * proxied container that stands in for the import when others depend on it. Two failure paths are
 * covered: credentials reached through another node, and a missing driver specification. It also
 * checks that version 15 and 16 rooms are written alike and that upgrading keeps every member.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "vob/data_science/node_model/permissions.hpp"
#include "vob/data_science/v15/version.hpp"
#include "vob/data_science/v16/version.hpp"
#include "vob/json/json.hpp"

namespace {

namespace ds = vob::data_science;
namespace v9 = vob::data_science::node_model;
namespace dr = vob::proto::data_room;
namespace json = vob::json;

static_assert(ds::Version<ds::v15::Version>);
static_assert(ds::Version<ds::v16::Version>);

// Reports a failed read as a non-fatal failure and returns a default T so the test continues.
template <class T>
T read(std::string_view text) {
    auto value = json::from_text<T>(text);
    EXPECT_TRUE(value.has_value()) << (value ? "" : value.error().display());
    return value ? std::move(*value) : T{};
}

// A required raw leaf "cred", built once when the program starts and used as the import's
// credentials.
const v9::NodeV9 credentials = read<v9::NodeV9>(R"({"id":"cred","name":"Cred","kind":{"leaf":{"isRequired":true,"kind":{"raw":{}}}}})");

// An import node "imp" running on the "python" specification, whose credentials dependency is the
// argument, so tests can point it at a node that is not a raw leaf.
v9::NodeV9 snowflake_import(std::string_view credentials_id = "cred") {
    return read<v9::NodeV9>(
        R"({"id":"imp","name":"Imp","kind":{"computation":{"kind":{"importConnector":{"kind":{"snowflake":)"
        R"({"warehouseName":"W","databaseName":"D","schemaName":"S","tableName":"T","stageName":"st"}},)"
        R"("credentialsDependency":")" + std::string(credentials_id) + R"(","specificationId":"python"}}}}})");
}

// The checks compare function pointers and flags, so they test the very same implementation, not
// just matching behaviour.
TEST(Policies, Version15DiffersFromVersion16OnlyInTheValidationGeneration) {
    const auto& v16_policy = ds::v16::policy;
    const auto& v15_policy = ds::v15::policy;
    EXPECT_EQ(v16_policy.validate_table, &v9::validate_with_package<vob::validation::add_nodes_v15>);
    EXPECT_EQ(v15_policy.validate_table, &v9::validate_with_package<vob::validation::add_nodes_v14>);
    EXPECT_EQ(v15_policy.compile_snowflake_import, v16_policy.compile_snowflake_import);
    // An empty refusal message means both versions accept dropping invalid rows.
    EXPECT_TRUE(v15_policy.drop_invalid_rows_refusal.empty() && v16_policy.drop_invalid_rows_refusal.empty());
    EXPECT_TRUE(v15_policy.dependencies.snowflake_import_in_container && v16_policy.dependencies.snowflake_import_in_container);
    EXPECT_TRUE(v15_policy.dataset_sink.name_single_file_after_dataset &&
                v16_policy.dataset_sink.name_single_file_after_dataset);
}

// Keys come out sorted bytewise, with no spaces, and quote, backslash and newline escaped. The
// second argument, not the node's own dependency, becomes credentialsDependency.
TEST(Snowflake, SettingsAreCompactWithTheKeysInByteOrder) {
    // Fields are warehouse, database, schema, table and stage, in that order, as the expected text
    // shows.
    const v9::SnowflakeConfig config{"Ware\"house", "Data\\base", "line\nbreak", "Sales", "st"};
    EXPECT_EQ(v9::snowflake_settings(config, "cred_validation"),
              R"({"credentialsDependency":"cred_validation","databaseName":"Data\\base","schemaName":"line\nbreak",)"
              R"("stageName":"st","tableName":"Sales","warehouseName":"Ware\"house"})");
}

// The import needs the driver specification under its listed id as well as python, so both are
// offered.
TEST(Snowflake, ImportIsAnEnvironmentAndAScriptBehindTheProxy) {
    const v9::NodeMap nodes{{"cred", credentials}, {"imp", snowflake_import()}};
    const v9::WorkerProtocols specifications{{"kelvarion.driver", 5}, {"python", 2}};
    v9::Elements elements;
    // ASSERT stops the test here, because the checks below index into elements.
    ASSERT_TRUE(v9::add_node_configuration_elements(snowflake_import(),
                                                    v9::NodeCompilation{ds::v16::policy, elements, specifications, nodes}));
    std::vector<std::string> ids;
    for (const auto& element : elements) ids.push_back(element.id);
    EXPECT_EQ(ids, (std::vector<std::string>{
                       "snowflake-python-environment_env_creation_script", "snowflake-python-environment_env_requirements",
                       "snowflake-python-environment_env_create", "snowflake-python-environment_env_report",
                       "snowflake-python-environment_env_activation_script", "imp_script_0", "imp_script_1",
                       "imp_main_script", "imp_main_script_wrapped", "imp_container"}));
    // The built nodes do not join the map; the import is reached through its container.
    EXPECT_EQ(nodes.size(), 2u);
    // Given version 16's dependency rules, a node that depends on the import is pointed at its
    // container.
    EXPECT_EQ(v9::get_enclave_dependency_node_id_from_node(snowflake_import(), ds::v16::policy.dependencies).main_id,
              "imp_container");
    EXPECT_EQ(v9::get_enclave_dependency_node_id_from_node_permissions(snowflake_import(), ds::v16::policy.dependencies),
              "imp_container");
    // Version 9's rule, the default, is unchanged.
    EXPECT_EQ(v9::get_enclave_dependency_node_id_from_node_permissions(snowflake_import()), "imp");

    // Every element but the proxied container runs without proxy.
    const auto& container = vob::proto::get<dr::ComputeNodeBranch>(vob::proto::get<dr::ComputeNode>(elements.back().element).node);
    EXPECT_EQ(container.attestation_specification_id, "python");
    EXPECT_NE(container.config.find(std::string("\x42\x02\x0a\x00", 4)), std::string::npos)
        << "field 8 holding the proxy's first variant";
}

// Names the table leaf "t" as credentials.
TEST(Snowflake, CredentialsReachedThroughAnotherNodeFail) {
    // A table leaf's data is read through "<id>_validation", which is no node the script node can
    // depend on.
    const auto table = read<v9::NodeV9>(
        R"({"id":"t","name":"T","kind":{"leaf":{"isRequired":true,"kind":{"table":{"columns":[],)"
        R"("validationNode":{"staticContentSpecificationId":"d","pythonSpecificationId":"python","validation":{}}}}}}})");
    // Only the table is in the map, so the credentials lookup has nothing else to find.
    const v9::NodeMap nodes{{"t", table}};
    const v9::WorkerProtocols specifications{{"kelvarion.driver", 5}, {"python", 2}};
    v9::Elements elements;
    auto compiled = v9::add_node_configuration_elements(
        snowflake_import("t"), v9::NodeCompilation{ds::v16::policy, elements, specifications, nodes});
    ASSERT_FALSE(compiled);
    EXPECT_EQ(compiled.error().message, "Node not found");

    // Second failure: valid credentials, but only python is offered. The message starts
    // lower-case, unlike the table-leaf lookups.
    v9::Elements without_driver;
    const v9::NodeMap credentials_only{{"cred", credentials}};
    compiled = v9::add_node_configuration_elements(
        snowflake_import(), v9::NodeCompilation{ds::v16::policy, without_driver, {{"python", 2}}, credentials_only});
    ASSERT_FALSE(compiled);
    EXPECT_EQ(compiled.error().message, "no enclave specification found for 'kelvarion.driver'");
}

// The same text, with a null secret id and automerge on, is read as version 15 and written
// unchanged. Upgraded, it must write the same text and equal a direct version 16 read.
TEST(Records, Version15And16AreWrittenAlikeAndUpgradeMemberForMember) {
    const std::string configuration =
        R"({"id":"r","title":"T","description":"D","participants":[{"user":"u","permissions":[{"manager":{}}]}],)"
        R"("nodes":[{"id":"cred","name":"Cred","kind":{"leaf":{"isRequired":true,"kind":{"raw":{}}}}}],)"
        R"("enableDevelopment":true,"enclaveRootCertificatePem":"pem","enclaveSpecifications":[],)"
        R"("dcrSecretIdBase64":null,"enableServersideWasmValidation":false,"enableTestDatasets":true,)"
        R"("enablePostWorker":false,"enableSqliteWorker":true,"enableSafePythonWorkerStacktrace":false,)"
        R"("enableAllowEmptyFilesInValidation":true,"enableAirlock":false,"enableForceSparkValidation":true})";
    const std::string room = R"({"interactive":{"initialConfiguration":)" + configuration +
                             R"(,"commits":[{"id":"c","name":"n","enclaveDataRoomId":"xx","historyPin":"yy",)"
                             R"("kind":{"addComputation":{"node":{"id":"a","name":"A","kind":{"leaf":{"isRequired":false,)"
                             R"("kind":{"raw":{}}}}},"analysts":["u"],"enclaveSpecifications":[]}}}],"enableAutomergeFeature":true}})";
    auto v15_room = read<ds::v15::Version::Room>(room);
    EXPECT_EQ(json::to_text(v15_room), room);
    auto upgraded = ds::v16::Version::upgrade(std::move(v15_room));
    EXPECT_EQ(json::to_text(upgraded), room);
    EXPECT_EQ(upgraded, read<ds::v16::Version::Room>(room));

    // A commit has five positional members, so two are refused, and the message names the version
    // 15 record.
    auto short_commit = json::from_text<ds::v15::Version::Commit>(R"(["c","n"])");
    ASSERT_FALSE(short_commit);
    EXPECT_EQ(short_commit.error().message, "invalid length 2, expected struct DataScienceCommitV15 with 5 elements");
}

}  // namespace
