// How references between nodes become enclave node ids.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "vob/data_science/node_model/dependencies.hpp"
#include "vob/data_science/node_model/permissions.hpp"

namespace {

using namespace v9f;
namespace ds = vob::proto::dataset_sink;

// Adds one node of each kind that the base room lacks: a SQLite computation, a synthetic-data
// computation over the table leaf t, a preview over the scripting node s and a Snowflake import
// whose credentials come from the raw leaf r. The table test below can then cover every node kind
// in a single room.
v9f::Room full_room() {
    return room({
        computation("l", "L", "sqlite",
                    R"({"staticContentSpecificationId":"driver","sqliteSpecificationId":"python","statement":"","dependencies":[],"enableLogsOnError":false,"enableLogsOnSuccess":false})"),
        computation("y", "Y", "syntheticData",
                    R"({"staticContentSpecificationId":"driver","synthSpecificationId":"synth","columns":[],"dependency":"t","outputOriginalDataStatistics":false,"epsilon":1,"enableLogsOnError":false,"enableLogsOnSuccess":false})"),
        computation("p", "P", "preview", R"({"dependency":"s","quotaBytes":10})"),
        computation("i", "I", "importConnector",
                    R"({"kind":{"snowflake":{"warehouseName":"w","databaseName":"d","schemaName":"s","tableName":"t","stageName":"g"}},"credentialsDependency":"r","specificationId":"sink"})"),
    });
}

TEST(DependencyIds, EveryKindIsReachedThroughTheNodeThatCarriesItsData) {
    const auto r = full_room();
    // Each row holds four values: the node id, the main id expected from dependency resolution,
    // the extra ids that go with it, and the id a permission names. Only t has an extra id: its
    // check node, next to its validation node. Only m has a permission id that differs from its
    // main id: dependents read the match node, while permissions name the filter node that follows
    // it.
    const std::vector<std::tuple<std::string, std::string, std::vector<std::string>, std::string>> table{
        // id, main id, extra ids, the node a permission names
        {"r", "r", {}, "r"},
        {"t", "t_validation", {"t_validation_check"}, "t_validation"},
        {"q", "q", {}, "q"},
        {"s", "s_container", {}, "s_container"},
        {"l", "l_container", {}, "l_container"},
        {"y", "y_container", {}, "y_container"},
        {"m", "m_match_node", {}, "m_match_filter_node"},
        {"e", "e_env_create", {}, "e_env_create"},
        {"p", "p", {}, "p"},
        {"i", "i", {}, "i"},
    };
    for (const auto& [id, main_id, extra_ids, permission_id] : table) {
        // Tags any failure inside the loop with the row's id, so a mismatch points to the node
        // kind that caused it.
        SCOPED_TRACE(id);
        const auto ids = v9::get_enclave_dependency_node_ids(id, r.nodes);
        ASSERT_TRUE(ids.has_value());
        EXPECT_EQ(*ids, (v9::DependencyNodeIds{main_id, extra_ids}));
        EXPECT_EQ(v9::get_enclave_dependency_node_id_from_node_permissions(r.nodes.at(id)), permission_id);
    }
    // An unknown id gives an empty optional here, not an error value. Callers that need a message
    // must make it themselves.
    EXPECT_FALSE(v9::get_enclave_dependency_node_ids("nothing", r.nodes).has_value());
    // A version whose Snowflake imports run as scripts reaches them through their container.
    EXPECT_EQ(v9::get_enclave_dependency_node_id_from_node(r.nodes.at("i"), {.snowflake_import_in_container = true}),
              (v9::DependencyNodeIds{"i_container", {}}));
}

// The returned id is only the main id, while the list grows by the main id and then every extra
// id. Nothing is skipped when ids already appear in the list.
TEST(DependencyIds, AddToDependenciesListsMainThenExtraIdsWithoutDeduplicating) {
    const auto r = room();
    std::vector<std::string> dependencies{"x"};
    EXPECT_EQ(v9::get_enclave_dependency_node_ids("t", r.nodes).value().add_to_dependencies(dependencies), "t_validation");
    // Second call on the same list: it now holds "x" plus two ids, and this call appends both ids
    // again, which gives five entries as checked below.
    EXPECT_EQ(v9::get_enclave_dependency_node_ids("t", r.nodes).value().add_to_dependencies(dependencies), "t_validation");
    EXPECT_EQ(dependencies, (std::vector<std::string>{"x", "t_validation", "t_validation_check", "t_validation",
                                                      "t_validation_check"}));
}

// Only leaves have leaf ids, so the SQL computation q has none. A raw leaf is its own leaf, while
// a table leaf's upload element carries the "_leaf" suffix.
TEST(DependencyIds, LeafIdsAndNames) {
    const auto r = room();
    EXPECT_EQ(v9::get_enclave_leaf_node_id("r", r.nodes), "r");
    EXPECT_EQ(v9::get_enclave_leaf_node_id("t", r.nodes), "t_leaf");
    EXPECT_FALSE(v9::get_enclave_leaf_node_id("q", r.nodes).has_value());
    EXPECT_FALSE(v9::get_enclave_leaf_node_id("nothing", r.nodes).has_value());
    EXPECT_EQ(v9::get_dependency_node_name("t", r.nodes), "T");
    // The name lookup reports a missing node as an error with a fixed message, unlike the optional
    // returned by the id lookups above.
    EXPECT_EQ(v9::get_dependency_node_name("nothing", r.nodes).error().message, "Node not found");
}

TEST(DependencyIds, TableMappingsResolveInOrderAndStopAtTheFirstUnknownNode) {
    const auto r = room();
    const std::vector<v9::TableMapping> mappings{{"first", "r"}, {"second", "t"}};
    // Each ResolvedTableMapping holds the node id, its main id, its extra ids and the table name,
    // in the same order as the input mappings.
    auto resolved = v9::construct_table_dependency_mappings(mappings, r.nodes);
    ASSERT_TRUE(resolved.has_value());
    ASSERT_EQ(resolved->size(), 2u);
    EXPECT_EQ((*resolved)[0], (vob::data_science::shared::ResolvedTableMapping{"r", "r", {}, "first"}));
    EXPECT_EQ((*resolved)[1],
              (vob::data_science::shared::ResolvedTableMapping{"t", "t_validation", {"t_validation_check"}, "second"}));
    // Both "x" and "y" are unknown, yet only "x" is named, so resolution stops at the first node
    // it cannot find.
    EXPECT_EQ(v9::construct_table_dependency_mappings({{"a", "r"}, {"b", "x"}, {"c", "y"}}, r.nodes).error().message,
              "No node found for 'x'");
    // An empty list of mappings succeeds with an empty result even against an empty node map.
    EXPECT_TRUE(v9::construct_table_dependency_mappings({}, {})->empty());
}

// A sink input refers to its node by main id only, and the extra check id of a table leaf is not
// carried along. The file choice maps as follows: raw data becomes RawFile, all zip files become
// AllFiles, and a list of names becomes a FileSelection in the given order.
TEST(DependencyIds, SinkInputsNameTheMainIdAndTheFileChoice) {
    const auto r = room();
    using vob::data_science::shared::AllZipFiles;
    using vob::data_science::shared::RawInputData;
    using vob::data_science::shared::ZipInputDataType;
    auto raw = v9::try_into_sink_input_v9({"t", "set", RawInputData{}}, r.nodes);
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(*raw, (ds::SinkInput{"t_validation", "set", ds::RawFile{}}));
    auto all = v9::try_into_sink_input_v9({"s", "set", ZipInputDataType{AllZipFiles{}}}, r.nodes);
    EXPECT_EQ(all->file, (decltype(all->file){ds::SinkInputZip{ds::AllFiles{}}}));
    auto files = v9::try_into_sink_input_v9(
        {"s", "set", ZipInputDataType{std::vector<std::string>{"b.csv", "a.csv"}}}, r.nodes);
    // The selected files keep their order ("b.csv" before "a.csv") and get no name by default.
    EXPECT_EQ(files->file, (decltype(files->file){ds::SinkInputZip{ds::FileSelection{{{"b.csv", {}}, {"a.csv", {}}}}}}));
    // The rule of versions that name a single selected file after the dataset.
    auto single = v9::try_into_sink_input_v9({"s", "set", ZipInputDataType{std::vector<std::string>{"a.csv"}}},
                                             r.nodes, {.name_single_file_after_dataset = true});
    // With the flag set, the single selected file is named after the dataset, "set".
    EXPECT_EQ(single->file, (decltype(single->file){ds::SinkInputZip{ds::FileSelection{{{"a.csv", "set"}}}}}));
    EXPECT_EQ(v9::try_into_sink_input_v9({"d", "set", RawInputData{}}, r.nodes).error().message,
              "No node found for 'd'");
}

}  // namespace
