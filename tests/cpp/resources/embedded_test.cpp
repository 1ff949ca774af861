// The embedded resources are the files under resources/, byte for byte, found by their paths.
#include "vob/resources/resource.hpp"

#include "vob/base/sha256.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace res = vob::resources;

// Both roots come from the build as macros: kRoot is the tree whose files the embedded bytes must
// match, and kSources is the library code that EveryPathNamedInTheSourcesIsEmbedded scans for
// quoted paths.
const fs::path kRoot{VOB_RESOURCE_DIR};
const fs::path kSources{VOB_SOURCE_DIR};

// Binary mode keeps line endings untranslated, so the comparison with the embedded bytes is byte
// for byte.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened records a non-fatal failure and yields an empty string, so the
    // test goes on and the later comparison fails as well.
    EXPECT_TRUE(in) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// resources/aliases.txt: path -> source path.
std::map<std::string, std::string> aliases() {
    // A missing aliases.txt means no aliases at all, while derived_paths requires derived.txt to
    // exist.
    std::map<std::string, std::string> found;
    if (!fs::exists(kRoot / "aliases.txt")) return found;
    std::istringstream lines(read_file(kRoot / "aliases.txt"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string path, source;
        // The first word of a line is the path, so blank lines and lines beginning with '#' are
        // skipped. A line with no second word maps its path to an empty source.
        if (!(fields >> path) || path.starts_with("#")) continue;
        fields >> source;
        // emplace keeps the first entry, so a path listed twice keeps its first source. For
        // example, "a/x.py c/x.py" gives {"a/x.py" -> "c/x.py"}.
        found.emplace(path, source);
    }
    return found;
}

// resources/derived.txt: the paths of the derived files (the lines "<path> from <source path>").
std::set<std::string> derived_paths() {
    // read_file flags a failure if derived.txt is absent.
    std::set<std::string> found;
    std::istringstream lines(read_file(kRoot / "derived.txt"));
    for (std::string line; std::getline(lines, line);) {
        // Indented lines are continuation lines and name no derived path.
        if (line.empty() || line.starts_with("#") || line.starts_with(" ") || line.starts_with("\t")) continue;
        // The path is everything before the first space, so "x/y.py from z/y.py" gives "x/y.py". A
        // line with no space is taken whole.
        found.insert(line.substr(0, line.find(' ')));
    }
    return found;
}

// Each byte becomes two lowercase digits, high half first, so 0xa7 gives "a7" and a SHA-256 digest
// gives the 64 characters the table below expects.
std::string hex(const vob::base::Sha256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const auto byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Every embedded path falls into one of three kinds: a derived file with no file of its own, an
// aliased path read from its source's file, or a plain file under kRoot with the same path.
TEST(Resources, EveryEmbeddedPathGivesItsFile) {
    const auto aliased = aliases();
    const auto derived = derived_paths();
    ASSERT_FALSE(res::files().empty());
    for (const auto& resource : res::files()) {
        SCOPED_TRACE(resource.path);
        // Derived files are written by the build, so only lookup consistency and the trailing NUL
        // are checked here.
        if (derived.contains(std::string(resource.path))) {
            // Written by the build; DerivedFilesKeepTheirBytes checks what they hold.
            EXPECT_FALSE(fs::exists(kRoot / resource.path));
            EXPECT_EQ(res::find(resource.path), resource.bytes);
            EXPECT_EQ(resource.bytes.data()[resource.bytes.size()], '\0');
            continue;
        }
        const auto alias = aliased.find(std::string(resource.path));
        // An aliased path is compared with the file of its source path, found under kRoot.
        const fs::path file = kRoot / (alias == aliased.end() ? std::string(resource.path) : alias->second);
        EXPECT_EQ(resource.bytes, read_file(file));
        // The equality checks both directions: an aliased path must have no file of its own, and
        // an unaliased one must have one.
        EXPECT_EQ(alias == aliased.end(), fs::exists(kRoot / resource.path));
        EXPECT_EQ(res::find(resource.path), resource.bytes);
        // Comparing data pointers shows that get hands out the very storage listed in files().
        EXPECT_EQ(res::get(resource.path).data(), resource.bytes.data());
        // Each file is followed by a NUL byte that is not part of it.
        EXPECT_EQ(resource.bytes.data()[resource.bytes.size()], '\0');
    }
    // Each alias and its source must both be found. Equal data pointers mean they share a single
    // copy of the bytes.
    for (const auto& [path, source] : aliased) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(res::find(path) && res::find(source));
        EXPECT_EQ(res::find(path)->data(), res::find(source)->data());  // one copy of the bytes
    }
    // Sorted by path with no two equal neighbours means each path appears exactly once, in
    // ascending order.
    EXPECT_TRUE(std::ranges::is_sorted(res::files(), std::ranges::less{}, &res::Resource::path));
    EXPECT_TRUE(std::ranges::adjacent_find(res::files(), std::ranges::equal_to{}, &res::Resource::path) ==
                res::files().end());
}

// The files the build derives from another (resources/derived.txt) hold exactly the bytes they
// held as files of their own, which stored rooms carry. A change to a source that reaches a file
// derived from it changes the rooms of that file's version too: it shows here first.
TEST(Resources, DerivedFilesKeepTheirBytes) {
    // Digests are lowercase hex SHA-256 of the embedded bytes.
    const struct {
        std::string_view path;
        std::string_view sha256;
    } cases[] = {
        {"scripts/data_lab/v0/publisher_data_statistics.py",
         "ccff99b0c4a6b892b71e3d5abfeaa107c1950f74de4f33363f23d3146606c168"},
        {"scripts/data_lab/v1/publisher_data_statistics.py",
         "cdd466d37431e36d5300737a0934326570b2bb4203cbf313c7769944dcb79012"},
        {"scripts/lookalike_media/room/v0/compute_audience_sizes.py",
         "cd55be7053496269dd6c6aadae1e60621623eb12da12c18c5b9d7013b5d4fd98"},
        {"scripts/lookalike_media/room/v0/compute_relevant_users.py",
         "bcc419092b261bb84274f7cab6330c3c8c2bf7f593a131ae46a649d5ee94fbec"},
        {"scripts/lookalike_media/room/v0/create_activated_audiences.py",
         "d44f6cf0be9fca3e317d236d611efb50d6a26ffe249d72fc3de4f73560b03f83"},
        {"scripts/lookalike_media/room/v0/get_lookalike_audience.py",
         "a19c5e2409282e2efda837d809da3cff769cdb9164d67a6f11ce1407f9a33204"},
        {"scripts/lookalike_media/room/v0/ingest_demographics.py",
         "071235b141614e1cebd39467753577bb4476647f153b5e606de9569b4e886297"},
        {"scripts/lookalike_media/room/v0/ingest_embeddings.py",
         "43f66c35c8d9dcb1d385ff3d24d326fbc8bd1b03a75e8cff1d38cbb773f28b6e"},
        {"scripts/lookalike_media/room/v0/ingest_matching_info.py",
         "703a7ea6926d3680ace7bae6509d455cc1dbbda6b82f83811b5dd5d46179635a"},
        {"scripts/lookalike_media/room/v0/ingest_segments.py",
         "9928b074162dc57a35500612c26bde7b08ad410981b32cd1dbe7765862fd0044"},
        {"scripts/lookalike_media/room/v0/score_users.py",
         "18fd0e09d4476720972ccb352a1c50ad281aa8f270467cff2709a0ec3b834d5c"},
        {"scripts/lookalike_media/room/v1/compute_audience_sizes.py",
         "bea6b912de1a6573d62ba3d9777b8db6f7f5a23107cf66b60a1962110e04d948"},
        {"scripts/lookalike_media/room/v1/compute_relevant_users.py",
         "fee0db79125785f8ae723da884716e81de0cf0bb4d1726afbda239f3d22e8c31"},
        {"scripts/lookalike_media/room/v1/create_activated_audiences.py",
         "70ba04fb6755502f10cb301523c8548d6675b6a59e3a620ec143520129d3abc4"},
        {"scripts/lookalike_media/room/v1/get_lookalike_audience.py",
         "ccacd4feb071a36968d58cde8ef140e9c9793afbb82e710f60caeecea3ad78a2"},
        {"scripts/lookalike_media/room/v1/ingest_demographics.py",
         "39677801a24a59ef6657189eaa7c3178db9121e0b755793895575e57bd78fb8e"},
        {"scripts/lookalike_media/room/v1/ingest_embeddings.py",
         "ec90eab197b380d4297e7cbfd51fd8a46a299b9817c8c3eebf082af6930417b6"},
        {"scripts/lookalike_media/room/v1/ingest_segments.py",
         "43b608fbfad514fd8b4b8433363235fb1f5fbb910ed182d238a0fdd6fe5a55a8"},
        {"scripts/lookalike_media/room/v1/modelled_audience_insights.py",
         "c426d6398e629bce8c149ea1a9cf90ef8a2f5ebfb19b7de25c0c917c3c6afe77"},
        {"scripts/validation_pipeline/v2/run_validation.py",
         "62729e52098f295bb900c81289991d39d98b51dc642fadcff8a5c16ec7d8d127"},
        {"scripts/validation_pipeline/v5/run_validation.py",
         "9a536046eae7326b75385367cffe9c0237d3b296035aace30c91d4643327727f"},
        {"scripts/validation_pipeline/v6/run_validation.py",
         "6e22b0f59ca0f69fa81735d0ab71c316f185dae8dc2d4dc6902c3c27fbb60aae"},
    };
    // Without SHA-256 no case could be checked, so the test stops here rather than failing every
    // case.
    ASSERT_TRUE(vob::base::sha256_available());
    std::set<std::string> listed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Collecting the listed paths lets the final check require the table and derived.txt to
        // name the same set. A path added to either one alone fails.
        listed.emplace(c.path);
        ASSERT_TRUE(res::find(c.path));
        EXPECT_EQ(hex(vob::base::sha256(res::get(c.path))), c.sha256);
    }
    EXPECT_EQ(listed, derived_paths());
}

// Only whole paths below resources/ are found.
TEST(Resources, LookupsOfOtherPathsFindNothing) {
    // Each string is a near miss of a real path: empty, a directory with or without its slash, a
    // "resources/" prefix, a leading slash, cut short, a trailing space, an extra character, or a
    // doubled slash. Each must give neither a view from find nor any bytes from get.
    for (const std::string_view path :
         {"", "scripts", "scripts/", "scripts/env", "scripts/env/", "resources/scripts/env/env_creation.py",
          "/scripts/env/env_creation.py", "scripts/env/env_creation.p", "scripts/env/env_creation.py ",
          "scripts/env/env_creation.pyc", "scripts/env//env_creation.py", "zzz"}) {
        EXPECT_FALSE(res::find(path)) << path;
        EXPECT_TRUE(res::get(path).empty()) << path;
    }
    // The positive controls keep the loop from passing just because every lookup fails. The first
    // and last entries exercise both ends of the sorted list.
    EXPECT_TRUE(res::find("scripts/env/env_creation.py"));
    EXPECT_EQ(res::find(res::files().front().path), res::files().front().bytes);
    EXPECT_EQ(res::find(res::files().back().path), res::files().back().bytes);
}

// Bytecode caches, hidden files and editor backups stay out; every other script is in.
TEST(Resources, EveryScriptIsEmbedded) {
    for (auto it = fs::recursive_directory_iterator(kRoot / "scripts");
         it != fs::recursive_directory_iterator(); ++it) {
        const auto name = it->path().filename().string();
        // Names beginning with '.' and __pycache__ are skipped; for a directory,
        // disable_recursion_pending also keeps the walk out of everything below it.
        if (name.starts_with(".") || name == "__pycache__") {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        // Directories are only walked through, and bytecode files and "~" backups are left out.
        if (!it->is_regular_file() || name.ends_with(".pyc") || name.ends_with("~")) continue;
        // generic_string uses '/' on every platform, so kRoot/scripts/env/env_creation.py becomes
        // "scripts/env/env_creation.py", the form the lookups take.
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
    // The v10 and v11 cases end without a line feed, which shows that nothing is appended to a
    // file's bytes.
    for (const auto& c : cases) EXPECT_EQ(res::get(c.path), c.expected) << c.path;
    // For larger files only a known start or end is checked.
    EXPECT_TRUE(res::get("scripts/validation/check_validation.py").starts_with("\"\"\"Gate of"));
    EXPECT_TRUE(res::get("scripts/env/env_activation.sh").ends_with("exec python \"$1\"\n"));
}

// The "scripts/..." texts quoted in a line of code: a quoted text that begins with scripts/ and
// holds only path characters (letters, digits, '_', '.', '+', '-', '/'), with no empty segment and
// no segment beginning with a dot.
std::vector<std::string> named_paths(std::string_view code) {
    // The cast to unsigned char keeps std::isalnum defined for bytes above 127.
    const auto path_char = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '+' || c == '-' || c == '/';
    };
    std::vector<std::string> paths;
    // Each search resumes one past the previous opening quote, so every "\"scripts/" occurrence on
    // the line is examined.
    for (auto at = code.find("\"scripts/"); at != std::string_view::npos; at = code.find("\"scripts/", at + 1)) {
        auto end = at + 1;
        while (end < code.size() && path_char(code[end])) ++end;
        // The text must end at a closing quote right after the path characters. "scripts/a b"
        // stops at the space and is skipped, as is a literal that runs to the end of the line.
        if (end == code.size() || code[end] != '"') continue;
        const std::string_view path = code.substr(at + 1, end - at - 1);
        // The check on "//" rejects "scripts//x", and the check on "/." rejects any segment that
        // begins with a dot, such as "scripts/.cache" or "scripts/../x".
        if (path.find("//") != std::string_view::npos || path.find("/.") != std::string_view::npos) continue;
        // A trailing slash is kept, and the caller reads it as naming a directory.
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
        // Only .cpp and .hpp files are scanned.
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
        std::istringstream lines(read_file(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            // Everything from the first "//" onward is dropped, so paths quoted in trailing
            // comments are not counted.
            const std::string code = line.substr(0, line.find("//"));
            for (const std::string& path : named_paths(code)) {
                SCOPED_TRACE(entry.path().string() + ": " + path);
                ++named;
                // A named directory only needs some embedded path that begins with it.
                if (path.ends_with("/")) {
                    EXPECT_TRUE(std::ranges::any_of(res::files(),
                                                    [&](const res::Resource& r) { return r.path.starts_with(path); }));
                } else {
                    EXPECT_TRUE(res::find(path));
                }
            }
        }
    }
    // The floor guards against a scan that finds nothing, for example under a wrong kSources, and
    // then passes vacuously.
    EXPECT_GT(named, 50);
}

}  // namespace
