// The embedded resources are the files under resources/, byte for byte, found by their paths.
#include "vob/resources/resource.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace res = vob::resources;

const fs::path kRoot{VOB_RESOURCE_DIR};
const fs::path kSources{VOB_SOURCE_DIR};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// resources/aliases.txt: path -> source path.
std::map<std::string, std::string> aliases() {
    std::map<std::string, std::string> found;
    if (!fs::exists(kRoot / "aliases.txt")) return found;
    std::istringstream lines(read_file(kRoot / "aliases.txt"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string path, source;
        if (!(fields >> path) || path.starts_with("#")) continue;
        fields >> source;
        found.emplace(path, source);
    }
    return found;
}

TEST(Resources, EveryEmbeddedPathGivesItsFile) {
    const auto aliased = aliases();
    ASSERT_FALSE(res::files().empty());
    for (const auto& resource : res::files()) {
        SCOPED_TRACE(resource.path);
        const auto alias = aliased.find(std::string(resource.path));
        const fs::path file = kRoot / (alias == aliased.end() ? std::string(resource.path) : alias->second);
        EXPECT_EQ(resource.bytes, read_file(file));
        EXPECT_EQ(alias == aliased.end(), fs::exists(kRoot / resource.path));
        EXPECT_EQ(res::find(resource.path), resource.bytes);
        EXPECT_EQ(res::get(resource.path).data(), resource.bytes.data());
        // Each file is followed by a NUL byte that is not part of it.
        EXPECT_EQ(resource.bytes.data()[resource.bytes.size()], '\0');
    }
    for (const auto& [path, source] : aliased) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(res::find(path) && res::find(source));
        EXPECT_EQ(res::find(path)->data(), res::find(source)->data());  // one copy of the bytes
    }
    EXPECT_TRUE(std::ranges::is_sorted(res::files(), std::ranges::less{}, &res::Resource::path));
    EXPECT_TRUE(std::ranges::adjacent_find(res::files(), std::ranges::equal_to{}, &res::Resource::path) ==
                res::files().end());
}

// Only whole paths below resources/ are found.
TEST(Resources, LookupsOfOtherPathsFindNothing) {
    for (const std::string_view path :
         {"", "scripts", "scripts/", "scripts/env", "scripts/env/", "resources/scripts/env/env_creation.py",
          "/scripts/env/env_creation.py", "scripts/env/env_creation.p", "scripts/env/env_creation.py ",
          "scripts/env/env_creation.pyc", "scripts/env//env_creation.py", "zzz"}) {
        EXPECT_FALSE(res::find(path)) << path;
        EXPECT_TRUE(res::get(path).empty()) << path;
    }
    EXPECT_TRUE(res::find("scripts/env/env_creation.py"));
    EXPECT_EQ(res::find(res::files().front().path), res::files().front().bytes);
    EXPECT_EQ(res::find(res::files().back().path), res::files().back().bytes);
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
        EXPECT_TRUE(res::find(path)) << path << " is not embedded";
    }
}

// A file without a final line feed keeps exactly its bytes.
TEST(Resources, LookupsHoldExactBytes) {
    const struct {
        std::string_view path;
        std::string_view expected;
    } cases[] = {
        {"scripts/validation/v8/requirements.txt", "qj_validation==0.1.1-rc2\n"},
        {"scripts/validation/v9/requirements.txt", "qj_validation==0.1.2\n"},
        {"scripts/validation/v10/requirements.txt", "qj_validation==0.1.3"},
        {"scripts/validation/v11/requirements.txt", "qj_validation==0.1.4"},
        {"scripts/validation/v12/requirements.txt", "qj_validation==0.1.5\n"},
        {"scripts/validation/v13/requirements.txt", "qj_validation==0.1.7\n"},
        {"scripts/validation/v14/requirements.txt", "qj_validation==0.1.8\n"},
        {"scripts/validation/v15/requirements.txt", "qj_validation==0.2.1\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(res::get(c.path), c.expected) << c.path;
    EXPECT_TRUE(res::get("scripts/validation/check_validation.py").starts_with("\"\"\"Gate of"));
    EXPECT_TRUE(res::get("scripts/env/env_activation.sh").ends_with("exec python \"$1\"\n"));
}

// The "scripts/..." texts quoted in a line of code: a quoted text that begins with scripts/ and
// holds only path characters (letters, digits, '_', '.', '+', '-', '/'), with no empty segment and
// no segment beginning with a dot.
std::vector<std::string> named_paths(std::string_view code) {
    const auto path_char = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '+' || c == '-' || c == '/';
    };
    std::vector<std::string> paths;
    for (auto at = code.find("\"scripts/"); at != std::string_view::npos; at = code.find("\"scripts/", at + 1)) {
        auto end = at + 1;
        while (end < code.size() && path_char(code[end])) ++end;
        if (end == code.size() || code[end] != '"') continue;
        const std::string_view path = code.substr(at + 1, end - at - 1);
        if (path.find("//") != std::string_view::npos || path.find("/.") != std::string_view::npos) continue;
        paths.emplace_back(path);
    }
    return paths;
}

// Every resource path the library's code names ("scripts/..." in a string literal outside
// comments) is embedded, and every directory it names ("scripts/.../") holds an embedded file.
TEST(Resources, EveryPathNamedInTheSourcesIsEmbedded) {
    int named = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSources)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
        std::istringstream lines(read_file(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            const std::string code = line.substr(0, line.find("//"));
            for (const std::string& path : named_paths(code)) {
                SCOPED_TRACE(entry.path().string() + ": " + path);
                ++named;
                if (path.ends_with("/")) {
                    EXPECT_TRUE(std::ranges::any_of(res::files(),
                                                    [&](const res::Resource& r) { return r.path.starts_with(path); }));
                } else {
                    EXPECT_TRUE(res::find(path));
                }
            }
        }
    }
    EXPECT_GT(named, 50);
}

}  // namespace
