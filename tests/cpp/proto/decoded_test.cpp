// Decoding stored rooms and commits: the decoded message, and whether the stored bytes are exactly
// its encoding. Decoding itself keeps its rules (unknown fields dropped, bytes after the message
// ignored); what it passed over is reported beside the message.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "bytes.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/proto/messages/gcg.hpp"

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

// One stored input with the flags the decoder should report for it; the loops compare each flag
// separately.
struct Case {
    const char* name;
    std::string bytes;  // the stored, length-delimited bytes
    // Whether the message part is spelled exactly as the encoder writes the decoded message; bytes
    // after the message do not affect it, so "bytes after the message" expects true here together
    // with 3 trailing bytes.
    bool exact_encoding;
    // How many bytes follow the length-prefixed message; decoding ignores them but counts them.
    std::size_t trailing_bytes;
};

TEST(DecodeStored, DataRoomReportsUnknownFieldsAndTrailingBytes) {
    // Worked cases: the second room framed("\x0a\x01r")-style adds one length byte plus three body
    // bytes, hence 4 trailing; in "a longer varint length", 0x83 0x00 spells length 3 in two bytes
    // where the encoder writes one, so the same body is not exact.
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
        // The error branch is only used to print why decoding failed; ASSERT ends this case rather
        // than dereferencing an empty result.
        const auto decoded = decode_data_room(c.bytes);
        ASSERT_TRUE(decoded) << decoded.error().display();
        // The message is what ordinary decoding gives.
        EXPECT_EQ(*decoded, *decode_length_prefixed<DataRoom>(c.bytes));
        // Unknown fields, repeated singular fields, written defaults and out-of-order fields all
        // clear this flag while the message itself still decodes.
        EXPECT_EQ(decoded->exact_encoding, c.exact_encoding);
        EXPECT_EQ(decoded->trailing_bytes, c.trailing_bytes);
        // exact() is true only when both hold, so a room whose own bytes are exact but which has
        // trailing bytes is not exact.
        EXPECT_EQ(decoded->exact(), c.exact_encoding && c.trailing_bytes == 0);
    }
}

// Unknown fields are detected even three messages deep, inside an element added by a modification.
TEST(DecodeStored, CommitReportsUnknownFieldsInsideModifications) {
    // ConfigurationCommit { id: "c", modifications: [Add { element: { id: "e" } }] }
    const auto commit = [](const std::string& inside_element) {
        return "\x0a\x01" "c" "\x2a" + framed("\x0a" + framed("\x0a" + framed("\x0a\x01" "e" + inside_element)));
    };
    // The unknown field here is field 99 carrying an empty body, so its literal needs an explicit
    // length of 3 to keep the trailing zero byte.
    const Case cases[] = {
        {"exactly its encoding", framed(commit("")), true, 0},
        {"unknown field inside the added element", framed(commit(std::string("\x9a\x06\x00", 3))), false, 0},
        {"a byte after the commit", framed(commit("")) + std::string(1, '\0'), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decode_configuration_commit(c.bytes);
        ASSERT_TRUE(decoded) << decoded.error().display();
        // The id is still decoded when the commit is not exact, so the flags sit beside a usable
        // message.
        EXPECT_EQ(decoded->id, "c");
        EXPECT_EQ(decoded->exact_encoding, c.exact_encoding);
        EXPECT_EQ(decoded->trailing_bytes, c.trailing_bytes);
    }
}

// Exactness is found while reading, without encoding again: each spelling of a value, of a list
// or of a map is exact exactly when the encoder writes the decoded message that way.
template <class T>
void expect_exactness(const char* name, const std::string& body, bool exact) {
    SCOPED_TRACE(name);
    const std::string stored = framed(body);
    // Same check as the room and commit decoders, applied to any message type through one
    // template.
    const auto decoded = decode_stored<T>(stored);
    ASSERT_TRUE(decoded) << decoded.error().display();
    EXPECT_EQ(decoded->exact_encoding, exact);
    // Ties the reported flag to the encoder itself: exactness must agree with re-encoding the
    // decoded message and comparing bytes.
    EXPECT_EQ(decoded->exact_encoding, encode_length_prefixed(*decoded) == stored);
}

TEST(DecodeStored, ExactnessOfEverySpelling) {
    using B = ComputeNodeBranch;
    using E = gcg::ExecuteComputeRequest;
    // A negative value sign-extended to 64 bits needs ten varint bytes, and the case with tag 0x18
    // expects this spelling to be exact.
    const std::string ten_byte_minus_one = "\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01";
    expect_exactness<ComputeNodeLeaf>("bool true", "\x08\x01", true);
    // Any nonzero varint decodes to true, but true re-encodes as 1, so 2 is not exact.
    expect_exactness<ComputeNodeLeaf>("bool written as 2", "\x08\x02", false);
    expect_exactness<ComputeNodeLeaf>("bool false written out", std::string("\x08\x00", 2), false);
    expect_exactness<ComputeNodeLeaf>("bool in a two-byte varint", std::string("\x08\x81\x00", 3), false);
    // The tag 0x08 is spelled 0x88 0x00; the value is the same but the encoder writes one byte.
    expect_exactness<ComputeNodeLeaf>("key in a two-byte varint", std::string("\x88\x00\x01", 3), false);
    expect_exactness<ComputeNodeProtocol>("uint32", "\x08\x85\x01", true);
    // Bits above 32 are dropped on decoding, so the value re-encodes shorter than it was stored.
    expect_exactness<ComputeNodeProtocol>("uint32 with bits above 32", "\x08\x85\x80\x80\x80\x10", false);
    expect_exactness<B>("negative enumeration in ten bytes", "\x18" + ten_byte_minus_one, true);
    expect_exactness<B>("negative enumeration in five bytes", "\x18\xff\xff\xff\xff\x0f", false);
    expect_exactness<B>("enumeration 0 written out", std::string("\x18\x00", 2), false);
    expect_exactness<B>("present empty message", std::string("\x22\x00", 2), true);
    // The two occurrences merge into one message, which re-encodes as a single field.
    expect_exactness<B>("message written twice (merged)", std::string("\x22\x00\x22\x02\x08\x01", 6), false);
    // Empty texts inside a list are kept and written, unlike an empty singular text.
    expect_exactness<B>("empty texts in a list", std::string("\x12\x00\x12\x01x\x12\x00", 7), true);
    // The encoder writes all elements of a list together, so a list split by another field is not
    // exact.
    expect_exactness<B>("list interrupted by another field", "\x12\x01x\x18\x01\x12\x01y", false);
    // An explicit length of 13 is needed because the literal contains zero bytes.
    expect_exactness<B>("fields in table order", std::string("\x0a\x01" "c" "\x12\x01x\x18\x01\x22\x00\x2a\x01" "a", 13), true);
    expect_exactness<B>("a field before one earlier in the table", "\x18\x01\x0a\x01" "c", false);
    expect_exactness<gcg::RetrieveDataRoomResponse>("optional bytes present but empty", std::string("\x1a\x00", 2), true);
    // Map entries count as exact only in ascending key order with no repeated key.
    expect_exactness<E>("map entries in key order", "\x2a\x06\x0a\x01" "a" "\x12\x01" "1" "\x2a\x03\x0a\x01" "b", true);
    expect_exactness<E>("map entries out of key order", "\x2a\x03\x0a\x01" "b" "\x2a\x03\x0a\x01" "a", false);
    expect_exactness<E>("map key written twice", "\x2a\x03\x0a\x01" "a" "\x2a\x03\x0a\x01" "a", false);
    // An entry that leaves out its empty key is exact; writing the empty key out is not.
    expect_exactness<E>("map entry of an empty key", "\x2a\x03\x12\x01" "v", true);
    expect_exactness<E>("map entry writing its empty key", std::string("\x2a\x05\x0a\x00\x12\x01v", 7), false);
    expect_exactness<E>("map entry, value before key", "\x2a\x06\x12\x01" "v" "\x0a\x01" "k", false);
    expect_exactness<E>("map entry with an unknown field", "\x2a\x05\x0a\x01" "k" "\x18\x01", false);
}

// A retrieved room inside a driver's response is vouched for like a stored room on its own: its
// DataRoom's length and body, not how the rest of the response is spelled, and no bytes after the
// response.
TEST(DecodeStored, RetrievedRoomIsReadApartFromTheResponse) {
    const std::string room = room_with_node(leaf);
    // GcgResponse { retrieve_data_room (3): RetrieveDataRoomResponse { <fields> } }
    const auto response = [](const std::string& fields) { return framed("\x1a" + framed(fields)); };
    // A further field 3 of the inner response, two bytes long; it is present only to surround the
    // room.
    const std::string high_level = "\x1a\x02{}";
    struct ResponseCase {
        const char* name;
        std::string bytes;
        // Concerns only the DataRoom's own length prefix and body, not the rest of the response.
        bool data_room_exact;
        std::size_t trailing_bytes;
    };
    // The longer-varint case sets 0x80 on a one-byte length and adds 0x00, which spells the same
    // length only while room.size() is below 128; the "spelled otherwise" case stays exact because
    // an unknown field and reordering outside the room do not count.
    const ResponseCase cases[] = {
        {"exactly its encoding", response("\x0a" + framed(room) + high_level), true, 0},
        {"bytes after the response", response("\x0a" + framed(room) + high_level) + std::string(2, '\0'), true, 2},
        {"unknown field at the top of the room", response("\x0a" + framed(room + "\x30\x01") + high_level), false, 0},
        {"unknown field deep in the room", response("\x0a" + framed(room_with_node(leaf, "\x9a\x06\x01x")) + high_level),
         false, 0},
        {"the room's id given twice", response("\x0a" + framed("\x0a\x01q" + room) + high_level), false, 0},
        {"the room's length in a longer varint",
         response("\x0a" + std::string(1, static_cast<char>(0x80 | room.size())) + std::string(1, '\0') + room + high_level),
         false, 0},
        {"the room in two occurrences (merged)", response("\x0a" + framed("\x0a\x01r") + "\x0a" + framed(std::string("\x2a\x00", 2))),
         false, 0},
        {"the response spelled otherwise around an exact room",
         response(high_level + "\x0a" + framed(room) + "\x9a\x06\x01x"), true, 0},
        {"the retrieve case given twice, the room in the second",
         framed("\x1a" + framed(high_level) + "\x1a" + framed("\x0a" + framed(room))), true, 0},
    };
    for (const ResponseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stored = gcg::decode_stored_gcg_response(c.bytes);
        ASSERT_TRUE(stored) << stored.error().display();
        // The message is what ordinary decoding gives.
        EXPECT_EQ(stored->response, *gcg::decode_gcg_response(c.bytes));
        EXPECT_EQ(stored->data_room_exact, c.data_room_exact);
        EXPECT_EQ(stored->trailing_bytes, c.trailing_bytes);
    }
}

TEST(DecodeStored, ADecodedMessageEncodesAsTheMessageItHolds) {
    // Unknown field 6 is appended, so the stored bytes are not exact.
    const std::string stored = framed(room_with_node(leaf) + "\x30\x01");
    const auto decoded = decode_data_room(stored);
    ASSERT_TRUE(decoded);
    // Encoding uses only the message fields: the unknown field is dropped and the report fields
    // add no bytes.
    EXPECT_EQ(encode_length_prefixed(*decoded), framed(room_with_node(leaf)));
    EXPECT_EQ(encode_message(*decoded), room_with_node(leaf));
    // message_size counts the body without its length prefix.
    EXPECT_EQ(message_size(*decoded), room_with_node(leaf).size());
}

}  // namespace
