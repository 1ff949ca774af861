// Decoding stored rooms and commits: the decoded message, and whether the stored bytes are exactly
// its encoding. Decoding itself keeps its rules (unknown fields dropped, bytes after the message
// ignored); what it passed over is reported beside the message.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "bytes.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace {

using namespace vob::proto;
using namespace vob::proto::data_room;
using testkit::framed;

// DataRoom { id: "r", initial_configuration: { elements: [{ id: "n", ComputeNode { node_name:
// "n", <node> } }] } }, with `inside_node` appended to the ComputeNode's body.
std::string room_with_node(const std::string& node, const std::string& inside_node = "") {
    const std::string compute_node = "\x0a\x01n" + node + inside_node;
    const std::string element = "\x0a\x01n" "\x12" + framed(compute_node);
    return "\x0a\x01r" "\x2a" + framed("\x0a" + framed(element));
}

const std::string leaf = "\x12\x02\x08\x01";                          // Leaf { is_required: true }
const std::string airlock = "\x32\x02\x08\x05";                       // Airlock { quota_bytes: 5 } (field 6)
const std::string rate_limiting = std::string("\x2a\x06\x0a\x04\x08\x01\x10\x02", 8);  // field 5

struct Case {
    const char* name;
    std::string bytes;  // the stored, length-delimited bytes
    bool exact_encoding;
    std::size_t trailing_bytes;
};

TEST(DecodeStored, DataRoomReportsUnknownFieldsAndTrailingBytes) {
    const Case cases[] = {
        {"exactly its encoding", framed(room_with_node(leaf)), true, 0},
        {"the empty room", framed(""), true, 0},
        {"airlock (6) before rate limiting (5), as the encoder writes them", framed(room_with_node(airlock + rate_limiting)),
         true, 0},
        {"bytes after the message", framed(room_with_node(leaf)) + std::string(3, '\0'), true, 3},
        {"a whole second room after the first", framed("\x0a\x01r") + framed("\x0a\x01s"), true, 4},
        {"unknown varint field 6 at the top", framed(room_with_node(leaf) + "\x30\x01"), false, 0},
        {"unknown field 99 holding bytes at the top", framed(room_with_node(leaf) + "\x9a\x06\x03" "abc"), false, 0},
        {"unknown field inside the compute node", framed(room_with_node(leaf, "\x9a\x06\x01x")), false, 0},
        {"unknown group inside the compute node", framed(room_with_node(leaf, "\x7b\x7c")), false, 0},
        {"unknown field and trailing bytes", framed(room_with_node(leaf) + "\x30\x01") + "\x01", false, 1},
        {"rate limiting (5) before airlock (6)", framed(room_with_node(rate_limiting + airlock)), false, 0},
        {"a field written twice", framed("\x0a\x01q\x0a\x01r"), false, 0},
        {"a default written out", framed(std::string("\x0a\x00", 2)), false, 0},
        {"a longer varint length", std::string("\x83\x00\x0a\x01r", 5), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decode_data_room(c.bytes);
        ASSERT_TRUE(decoded) << decoded.error().display();
        // The message is what ordinary decoding gives.
        EXPECT_EQ(*decoded, *decode_length_prefixed<DataRoom>(c.bytes));
        EXPECT_EQ(decoded->exact_encoding, c.exact_encoding);
        EXPECT_EQ(decoded->trailing_bytes, c.trailing_bytes);
        EXPECT_EQ(decoded->exact(), c.exact_encoding && c.trailing_bytes == 0);
    }
}

TEST(DecodeStored, CommitReportsUnknownFieldsInsideModifications) {
    // ConfigurationCommit { id: "c", modifications: [Add { element: { id: "e" } }] }
    const auto commit = [](const std::string& inside_element) {
        return "\x0a\x01" "c" "\x2a" + framed("\x0a" + framed("\x0a" + framed("\x0a\x01" "e" + inside_element)));
    };
    const Case cases[] = {
        {"exactly its encoding", framed(commit("")), true, 0},
        {"unknown field inside the added element", framed(commit(std::string("\x9a\x06\x00", 3))), false, 0},
        {"a byte after the commit", framed(commit("")) + std::string(1, '\0'), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decode_configuration_commit(c.bytes);
        ASSERT_TRUE(decoded) << decoded.error().display();
        EXPECT_EQ(decoded->id, "c");
        EXPECT_EQ(decoded->exact_encoding, c.exact_encoding);
        EXPECT_EQ(decoded->trailing_bytes, c.trailing_bytes);
    }
}

TEST(DecodeStored, ADecodedMessageEncodesAsTheMessageItHolds) {
    const std::string stored = framed(room_with_node(leaf) + "\x30\x01");
    const auto decoded = decode_data_room(stored);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(encode_length_prefixed(*decoded), framed(room_with_node(leaf)));
    EXPECT_EQ(encode_message(*decoded), room_with_node(leaf));
    EXPECT_EQ(message_size(*decoded), room_with_node(leaf).size());
}

}  // namespace
