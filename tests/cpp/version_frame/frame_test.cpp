// A second family on the version frame, as small as a family gets: versions from 0, one compute
// definition per version, no commits, never upgraded. It shows what a family writes to plug in
// and checks what the frame gives it: tags and numbered names, reading and writing the
// envelope, the refusal of unlisted tags, dispatch to the version held, and the texts while
// nothing is built.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "vob/base/error.hpp"
#include "vob/json/json.hpp"
#include "vob/version_frame/frame.hpp"

namespace toy {

namespace frame = vob::version_frame;
namespace json = vob::json;
using vob::error::Result;

struct Family {
    static constexpr std::string_view name = "toy";
    static constexpr std::string_view upgraded = "Toy compute definitions";
    static constexpr unsigned oldest = 0;
    static constexpr unsigned latest = 3;
    static constexpr frame::TaggedNames tagged_names{.compute = "ToyCompute"};
};

struct ComputeV0 {
    std::string audience;
    friend bool operator==(const ComputeV0&, const ComputeV0&) = default;
};
constexpr auto describe(json::For<ComputeV0>) {
    return json::record<ComputeV0>("ComputeV0", json::required("audience", &ComputeV0::audience));
}

struct ComputeV3 {
    std::string audience;
    bool lookalike = false;
    friend bool operator==(const ComputeV3&, const ComputeV3&) = default;
};
constexpr auto describe(json::For<ComputeV3>) {
    return json::record<ComputeV3>("ComputeV3", json::required("audience", &ComputeV3::audience),
                                   json::required("lookalike", &ComputeV3::lookalike));
}

// Each version's operations: the features it reports and a compile into a text.
namespace v0 {
struct Version {
    static constexpr unsigned number = 0;
    using Compute = ComputeV0;
    static std::string compile(const Compute& compute) { return "v0 room for " + compute.audience; }
};
}  // namespace v0
namespace v3 {
struct Version {
    static constexpr unsigned number = 3;
    using Compute = ComputeV3;
    static std::string compile(const Compute& compute) {
        return "v3 room for " + compute.audience + (compute.lookalike ? " with lookalikes" : "");
    }
};
}  // namespace v3

using frame::ComputeOf;

// Versions 1 and 2 are not built: the versions found are those of the directories v0/ and v3/, as
// the build names them, and the family's list is made of them.
using VersionsFound = frame::Versions<v0::Version, v3::Version>;
using BuiltVersions = VersionsFound::In<frame::VersionList, Family>;
using Compute = frame::Tagged<ComputeOf, BuiltVersions>;

// The family's compile operation over any list of its versions.
template <class List>
Result<std::string> compile(frame::Tagged<ComputeOf, List> compute) {
    if constexpr (List::size == 0) {
        return vob::error::fail(frame::not_built<Family>());
    } else {
        return frame::take_version(std::move(compute), [&]<std::size_t I>(auto&& member) -> Result<std::string> {
            return frame::VersionAt<I, List>::compile(member);
        });
    }
}

}  // namespace toy

namespace {

namespace json = vob::json;
namespace frame = vob::version_frame;

// A family whose numbers cross a power of ten.
struct LaterFamily {
    static constexpr std::string_view name = "later";
    static constexpr std::string_view upgraded = "Later rooms";
    static constexpr unsigned oldest = 8;
    static constexpr unsigned latest = 11;
};

TEST(VersionFrame, TagsAndRecordNamesComeFromTheNumbers) {
    EXPECT_EQ(frame::tag_of<toy::Family>(0), "v0");
    EXPECT_EQ(frame::tag_of<toy::Family>(3), "v3");
    EXPECT_EQ(frame::tags<LaterFamily>, (std::array<std::string_view, 4>{"v8", "v9", "v10", "v11"}));
    EXPECT_EQ(frame::tag_of<LaterFamily>(10), "v10");
    EXPECT_EQ((frame::numbered<"CreateToyV", 0>), "CreateToyV0");
    EXPECT_EQ((frame::numbered<"CreateToyV", 16>), "CreateToyV16");
    EXPECT_EQ((frame::numbered<"R", 100>), "R100");
    EXPECT_EQ((frame::numbered_names<"ToyComputeV", 9, 10>), (std::array<std::string_view, 2>{"ToyComputeV9", "ToyComputeV10"}));
    EXPECT_EQ(toy::BuiltVersions::numbers, (std::array<unsigned, 2>{0, 3}));
    EXPECT_EQ(frame::position_of<toy::BuiltVersions>(3), 1u);
    EXPECT_EQ(frame::position_of<toy::BuiltVersions>(1), 2u);  // not built: the list's size
}

TEST(VersionFrame, AListIsTheVersionsFoundThenThoseTheFamilyDeclares) {
    using Found = frame::Versions<toy::v0::Version>;
    static_assert(std::is_same_v<Found::Then<toy::v3::Version>, toy::VersionsFound>);
    using List = Found::Then<toy::v3::Version>::In<frame::VersionList, toy::Family>;
    static_assert(std::is_same_v<List, frame::VersionList<toy::Family, toy::v0::Version, toy::v3::Version>>);
    EXPECT_EQ(List::numbers, (std::array<unsigned, 2>{0, 3}));
}

TEST(VersionFrame, EnvelopeReadsWritesAndDispatches) {
    struct Case {
        std::string input;
        unsigned version;
        std::string written;
        std::string compiled;
    };
    const Case cases[] = {
        {R"({"v0":{"audience":"a"}})", 0, R"({"v0":{"audience":"a"}})", "v0 room for a"},
        {R"( { "v3" : {"lookalike":true,"audience":"b"} } )", 3, R"({"v3":{"audience":"b","lookalike":true}})",
         "v3 room for b with lookalikes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto read = json::from_text<toy::Compute>(c.input);
        ASSERT_TRUE(read.has_value()) << read.error().display();
        EXPECT_EQ(frame::version_of(*read), c.version);
        EXPECT_EQ(json::to_text(*read), c.written);
        auto compiled = toy::compile(std::move(*read));
        ASSERT_TRUE(compiled.has_value());
        EXPECT_EQ(*compiled, c.compiled);
    }
}

TEST(VersionFrame, TagsOfVersionsNotBuiltAreRefusedByTheReader) {
    for (const std::string input : {R"({"v1":{"audience":"a"}})", R"({"v2":{}})", R"({"v4":{}})", R"({"V0":{}})"}) {
        auto read = json::from_text<toy::Compute>(input);
        ASSERT_FALSE(read.has_value()) << input;
        EXPECT_TRUE(read.error().message.starts_with("unknown variant `")) << read.error().message;
        EXPECT_TRUE(read.error().message.ends_with("`, expected `v0` or `v3`")) << read.error().message;
    }
    // A listed tag with the other version's record is that version's reader's error.
    auto read = json::from_text<toy::Compute>(R"({"v3":{"audience":"a"}})");
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message, "missing field `lookalike`");
}

TEST(VersionFrame, WhileNothingIsBuiltEveryOperationSaysSo) {
    using Nothing = frame::VersionList<toy::Family>;
    auto compiled = toy::compile(frame::Tagged<toy::ComputeOf, Nothing>{});
    ASSERT_FALSE(compiled.has_value());
    EXPECT_EQ(compiled.error().message, "No toy version is built");
    auto upgraded = frame::upgrade_to_latest(frame::Tagged<toy::ComputeOf, Nothing>{});
    ASSERT_FALSE(upgraded.has_value());
    EXPECT_EQ(upgraded.error().message, "No toy version is built");
    EXPECT_EQ(frame::upgrade_not_built<toy::Family>(1),
              "Toy compute definitions of version v1 cannot be upgraded yet: version v2 is not built");
}

}  // namespace
