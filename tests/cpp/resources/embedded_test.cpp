// The embedded resources are the files under resources/, byte for byte.
#include "vob/resources/embedded.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace res = vob::resources;

const fs::path kRoot{VOB_RESOURCE_DIR};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Resources, EveryEmbeddedFileEqualsItsSource) {
    ASSERT_FALSE(res::all.empty());
    for (const auto& resource : res::all) {
        SCOPED_TRACE(resource.path);
        EXPECT_EQ(resource.bytes, read_file(kRoot / resource.path));
    }
}

// Bytecode caches, hidden files and editor backups stay out; every other script is in.
TEST(Resources, EveryScriptIsEmbedded) {
    for (auto it = fs::recursive_directory_iterator(kRoot / "scripts");
         it != fs::recursive_directory_iterator(); ++it) {
        const auto name = it->path().filename().string();
        if (name.starts_with(".") || name == "__pycache__") {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || name.ends_with(".pyc") || name.ends_with("~")) continue;
        const auto path = fs::relative(it->path(), kRoot).generic_string();
        const bool found = std::ranges::any_of(
            res::all, [&](const res::Resource& resource) { return resource.path == path; });
        EXPECT_TRUE(found) << path << " is not embedded";
    }
}

// The named views are usable in constant expressions, and a file without a final line feed
// keeps exactly its bytes.
TEST(Resources, NamedViewsHoldExactBytes) {
    static_assert(res::scripts_validation_v10_requirements_txt.size() == 20);
    static_assert(res::scripts_validation_v8_requirements_txt.size() == 25);
    const struct {
        std::string_view embedded;
        std::string_view expected;
    } cases[] = {
        {res::scripts_validation_v8_requirements_txt, "qj_validation==0.1.1-rc2\n"},
        {res::scripts_validation_v9_requirements_txt, "qj_validation==0.1.2\n"},
        {res::scripts_validation_v10_requirements_txt, "qj_validation==0.1.3"},
        {res::scripts_validation_v11_requirements_txt, "qj_validation==0.1.4"},
        {res::scripts_validation_v12_requirements_txt, "qj_validation==0.1.5\n"},
        {res::scripts_validation_v13_requirements_txt, "qj_validation==0.1.7\n"},
        {res::scripts_validation_v14_requirements_txt, "qj_validation==0.1.8\n"},
        {res::scripts_validation_v15_requirements_txt, "qj_validation==0.2.1\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.embedded, c.expected);
    EXPECT_TRUE(res::scripts_validation_check_validation_py.starts_with("\"\"\"Gate of"));
    EXPECT_TRUE(res::scripts_env_env_activation_sh.ends_with("exec python \"$1\"\n"));
}

}  // namespace
