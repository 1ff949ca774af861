// Version tags for the tests of every family. A test that means the latest version takes it from
// the numbers the build writes from the version directories ("vob/<family>/version_numbers.hpp":
// `oldest_version`, `latest_version`); an unknown tag is one that no family's list reaches.
#pragma once

#include <string>

namespace vob::test_versions {

// A version number beyond every family's list.
inline constexpr unsigned unknown = 999;

inline std::string tag(unsigned version) { return "v" + std::to_string(version); }

inline const std::string unknown_tag = tag(unknown);

// The tags from `oldest` to `latest` as an unknown-variant error lists them: "`v0`, `v1`".
inline std::string listed(unsigned oldest, unsigned latest) {
    std::string out;
    for (unsigned n = oldest; n <= latest; ++n) out += (n == oldest ? "`" : ", `") + tag(n) + "`";
    return out;
}

}  // namespace vob::test_versions
