#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vob/ab_media/compiler/policies.hpp"

namespace vob::ab_media::compiler {
namespace {

TEST(AbMediaCompilerScripts, EveryContainerRowHasItsScriptInBothVersions) {
    for (std::size_t i = 0; i < node_table.size(); ++i) {
        const NodeRow& row = node_table[i];
        SCOPED_TRACE(std::string(row.id));
        const bool container = row.kind == NodeKind::Container;
        EXPECT_EQ(!v7_policy.scripts[i].empty(), container);
        EXPECT_EQ(!v6_policy.scripts[i].empty(), container);
    }
}

// Version 6 differs from version 7 exactly in the scripts it carries itself.
TEST(AbMediaCompilerScripts, Version6TakesItsOwnScriptsFirst) {
    std::set<std::string_view> own;
    for (const auto& resource : resources::all) {
        const std::string_view path = resource.path;
        constexpr std::string_view dir = "scripts/ab_media/v6/";
        if (path.starts_with(dir) && path.ends_with(".py")) own.insert(path.substr(dir.size(), path.size() - dir.size() - 3));
    }
    for (std::size_t i = 0; i < node_table.size(); ++i) {
        const NodeRow& row = node_table[i];
        if (row.kind != NodeKind::Container) continue;
        SCOPED_TRACE(std::string(row.id));
        EXPECT_EQ(v6_policy.scripts[i] != v7_policy.scripts[i], own.contains(row.script));
    }
    EXPECT_NE(v6_policy.package_archive, v7_policy.package_archive);
    EXPECT_EQ(v6_policy.requirements, v7_policy.requirements);
}

}  // namespace
}  // namespace vob::ab_media::compiler
