// Decoded memory stays proportional to the input: every list is allocated once at the number of
// elements its message body holds, instead of growing by doubling (which kept up to twice the
// elements' memory, on top of the copies made while growing).
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

#include "proto/bytes.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace {

using namespace vob::proto;
using namespace vob::proto::data_room;
using testkit::framed;

constexpr std::size_t count = 100'000;

std::string repeat(const std::string& item, std::size_t times = count) {
    std::string out;
    out.reserve(item.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += item;
    return out;
}

struct Sized {
    std::size_t size;
    std::size_t capacity;
};

template <class T, class F>
Sized list_of(const std::string& body, F list) {
    const auto decoded = decode_length_prefixed<T>(framed(body));
    EXPECT_TRUE(decoded) << decoded.error().display();
    if (!decoded) return {};
    const auto& l = list(*decoded);
    return {l.size(), l.capacity()};
}

TEST(DecodeMemory, ListsAreAllocatedAtTheirSize) {
    struct Case {
        const char* name;
        std::function<Sized()> decode;
    };
    const Case cases[] = {
        {"empty configuration elements",
         [] { return list_of<DataRoom>("\x2a" + framed(repeat(std::string("\x0a\x00", 2))),
                                       [](const DataRoom& r) -> const auto& { return r.initial_configuration->elements; }); }},
        {"empty modifications of a commit",
         [] { return list_of<ConfigurationCommit>(repeat(std::string("\x2a\x00", 2)),
                                                  [](const ConfigurationCommit& c) -> const auto& { return c.modifications; }); }},
        {"empty dependencies of a branch",
         [] { return list_of<ComputeNodeBranch>(repeat(std::string("\x12\x00", 2)),
                                                [](const ComputeNodeBranch& b) -> const auto& { return b.dependencies; }); }},
        {"permissions of a user, between other fields",
         [] { return list_of<UserPermission>("\x0a\x01u" + repeat(std::string("\x12\x02\x1a\x00", 4)) + "\x1a\x01m",
                                             [](const UserPermission& u) -> const auto& { return u.permissions; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sized sized = c.decode();
        EXPECT_EQ(sized.size, count);
        EXPECT_EQ(sized.capacity, count);
    }
}

TEST(DecodeMemory, AMessageReadAgainGrowsItsListsGeometrically) {
    // The configuration written 100000 times with one element each: the occurrences merge into one
    // list, which grows like an appended list instead of being resized at every occurrence.
    const std::string once = "\x2a" + framed("\x0a" + framed("\x0a\x01" "e"));
    const Sized sized =
        list_of<DataRoom>(repeat(once), [](const DataRoom& r) -> const auto& { return r.initial_configuration->elements; });
    EXPECT_EQ(sized.size, count);
    EXPECT_LE(sized.capacity, 2 * count);
}

TEST(DecodeMemory, AMalformedBodyStillFailsAsBefore) {
    // Counting stops at the fault; the read reports it with its stack.
    const auto decoded = decode_length_prefixed<DataRoom>(framed("\x2a" + framed(repeat(std::string("\x0a\x00", 2), 10) + "\x0a")));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().display(),
              "failed to decode Protobuf message: DataRoomConfiguration.elements: DataRoom.initial_configuration: "
              "invalid varint");
}

}  // namespace
