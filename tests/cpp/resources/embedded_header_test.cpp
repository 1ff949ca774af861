// The generated header names every embedded path as a constexpr view, for tables built at compile
// time; its views are the bytes the lookups give.
#include "vob/resources/embedded.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace res = vob::resources;

TEST(EmbeddedHeader, ListsEveryPathWithItsBytes) {
    ASSERT_EQ(res::all.size(), res::files().size());
    EXPECT_TRUE(std::ranges::equal(res::all, res::files(), [](const res::Resource& a, const res::Resource& b) {
        return a.path == b.path && a.bytes.data() == b.bytes.data() && a.bytes.size() == b.bytes.size();
    }));
}

// The named views are usable in constant expressions, and a file without a final line feed
// keeps exactly its bytes.
TEST(EmbeddedHeader, NamedViewsHoldExactBytes) {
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
