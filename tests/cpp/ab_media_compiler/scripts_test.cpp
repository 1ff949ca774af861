/*
 * Checks how find_script resolves the script of each node row under each policy. For versions 6
 * and 7, over node_table, a row has script bytes exactly when it is a container, and version 6
 * differs from 7 exactly for scripts present in its own directory. For versions 0 and 1, over
 * plain_node_table, scripts are looked up by node id, version 1 falling back to version 0 except
 * for four ids. Archive paths and shared requirements are checked along the way.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "vob/ab_media/versions.hpp"
#include "vob/resources/resource.hpp"

namespace vob::ab_media::compiler {
namespace {

TEST(AbMediaCompilerScripts, EveryContainerRowHasItsScriptInBothVersions) {
    for (std::size_t i = 0; i < node_table.size(); ++i) {
        const NodeRow& row = node_table[i];
        SCOPED_TRACE(std::string(row.id));
        const bool container = row.kind == NodeKind::Container;
        // Both directions are checked: every container row has bytes, and no other kind has any.
        EXPECT_EQ(find_script(v7::policy, row).bytes.has_value(), container);
        EXPECT_EQ(find_script(v6::policy, row).bytes.has_value(), container);
    }
}

// Version 6 differs from version 7 exactly in the scripts it carries itself.
TEST(AbMediaCompilerScripts, Version6TakesItsOwnScriptsFirst) {
    std::set<std::string_view> own;
    for (const auto& resource : resources::files()) {
        const std::string_view path = resource.path;
        constexpr std::string_view dir = "scripts/ab_media/v6/";
        // Keeps the bare script name: "scripts/ab_media/v6/foo.py" becomes "foo" by dropping the
        // directory and the three characters of ".py".
        if (path.starts_with(dir) && path.ends_with(".py")) own.insert(path.substr(dir.size(), path.size() - dir.size() - 3));
    }
    for (std::size_t i = 0; i < node_table.size(); ++i) {
        const NodeRow& row = node_table[i];
        if (row.kind != NodeKind::Container) continue;
        SCOPED_TRACE(std::string(row.id));
        // Version 6's bytes differ from version 7's exactly for rows whose script name has a .py
        // in version 6's directory.
        EXPECT_EQ(find_script(v6::policy, row).bytes != find_script(v7::policy, row).bytes, own.contains(row.script));
    }
    EXPECT_NE(v6::policy.package_archive, v7::policy.package_archive);
    EXPECT_EQ(v6::policy.requirements, v7::policy.requirements);
}

// Versions 0 and 1 read <container node id>.py: version 1 from its own directory, falling back to
// version 0's but for the four scripts that deliver user lists, which it must have itself. A
// script not embedded is expected in the last directory looked in.
TEST(AbMediaCompilerScripts, Versions0And1FindTheirScriptsByNodeId) {
    const auto embedded_script = [](std::string_view directory, std::string_view id) -> std::optional<std::string_view> {
        return resources::find(std::string(directory) + std::string(id) + ".py");
    };
    const std::set<std::string_view> own_v1{"get_audience_user_list_for_publisher", "get_audience_user_list_for_advertiser",
                                            "get_audience_user_list_for_publisher_lal",
                                            "get_audience_user_list_for_advertiser_lal"};
    constexpr std::string_view v0_dir = "scripts/ab_media/v0/";
    constexpr std::string_view v1_dir = "scripts/ab_media/v1/";
    std::size_t containers = 0;
    for (std::size_t i = 0; i < plain_node_table.size(); ++i) {
        const NodeRow& row = plain_node_table[i];
        SCOPED_TRACE(std::string(row.id));
        if (row.kind != NodeKind::Container) {
            // A non-container row resolves to a default Script in both versions.
            EXPECT_EQ(find_script(v0::policy, row), Script{});
            EXPECT_EQ(find_script(v1::policy, row), Script{});
            continue;
        }
        ++containers;
        EXPECT_EQ(row.script, row.id);
        EXPECT_EQ(find_script(v0::policy, row), (Script{v0_dir, embedded_script(v0_dir, row.id)}));
        const auto own = embedded_script(v1_dir, row.id);
        // || binds tighter than ?:, so version 1's directory is chosen when it embeds the script
        // or the id is one of the four; one of the four that is not embedded is then expected as
        // {v1_dir, nullopt}.
        const Script v1 = own || own_v1.contains(row.id) ? Script{v1_dir, own} : Script{v0_dir, embedded_script(v0_dir, row.id)};
        EXPECT_EQ(find_script(v1::policy, row), v1);
    }
    EXPECT_EQ(containers, 29u);  // five ingestions and 24 analysis nodes
    EXPECT_EQ(v0::policy.package_archive, "scripts/ab_media/v0/qj_media_dcr.tar.gz");
    EXPECT_EQ(v1::policy.package_archive, "scripts/ab_media/v1/qj_media_dcr.tar.gz");
}

}  // namespace
}  // namespace vob::ab_media::compiler
