// The protobuf decoder's bounds on outside bytes: nesting of any kind (messages, groups, groups
// inside map entries and oneof cases) ends at the budget of 100 levels, so a million nested
// groups fail quickly instead of exhausting the stack; unknown length-delimited fields are
// skipped whole, whatever they hold.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "proto/bytes.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/proto/messages/gcg.hpp"

namespace {

using namespace vob::proto;
using testkit::framed;

// `depth` groups of field `number` opened, then closed again when `closed`.
std::string groups(std::size_t depth, unsigned number, bool closed = true) {
    std::string out(depth, static_cast<char>(number << 3 | 3));
    if (closed) out += std::string(depth, static_cast<char>(number << 3 | 4));
    return out;
}

struct DeepCase {
    const char* name;
    std::string body;  // of the outermost message, before its length prefix
    bool (*fails)(const std::string&);
};

template <class T>
bool fails_at_limit(const std::string& bytes) {
    const auto decoded = decode_length_prefixed<T>(bytes);
    return !decoded && decoded.error().description == "recursion limit reached";
}

TEST(ProtoBounds, AMillionNestedGroupsFailAtTheBudget) {
    constexpr std::size_t million = 1'000'000;
    const DeepCase cases[] = {
        {"in a DataRoom", groups(million, 15), fails_at_limit<data_room::DataRoom>},
        {"never closed", groups(million, 15, false), fails_at_limit<data_room::DataRoom>},
        {"inside a nested message (governance_protocol)", "\x22" + framed(groups(million, 9)),
         fails_at_limit<data_room::DataRoom>},
        {"inside a oneof case (a compute node of the initial configuration)",
         "\x2a" + framed("\x0a" + framed("\x12" + framed("\x12" + framed(groups(million, 9))))),
         fails_at_limit<data_room::DataRoom>},
        {"inside a map entry (parameters)", "\x2a" + framed(groups(million, 3)),
         fails_at_limit<gcg::ExecuteComputeRequest>},
    };
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.fails(framed(c.body)));
    }
}

TEST(ProtoBounds, UnknownLengthDelimitedFieldsAreSkippedWhole) {
    // Ten megabytes of nested groups inside an unknown length-delimited field are never looked at.
    const std::string hidden = groups(5'000'000, 9);
    const auto decoded = decode_length_prefixed<data_room::DataRoom>(framed("\x0a\x01r" "\x7a" + framed(hidden)));
    ASSERT_TRUE(decoded) << decoded.error().display();
    EXPECT_EQ(decoded->id, "r");
}

TEST(ProtoBounds, LengthsBeyondTheInputAreRefusedBeforeAnyAllocation) {
    // A length of 2^63 for the whole message, for a text and for a nested message.
    const std::string huge = "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01";
    EXPECT_EQ(decode_length_prefixed<data_room::DataRoom>(huge).error().description, "buffer underflow");
    EXPECT_EQ(decode_length_prefixed<data_room::DataRoom>(framed("\x0a" + huge)).error().description,
              "buffer underflow");
    EXPECT_EQ(decode_length_prefixed<data_room::DataRoom>(framed("\x22" + huge)).error().description,
              "buffer underflow");
}

}  // namespace
