// Renderings of the decode error and its conversion to a CompileError.
#include <gtest/gtest.h>

#include "bytes.hpp"
#include "vob/proto/error.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace {

using namespace vob::proto;

// The stack runs from the innermost field outward. The Display test shows display prints the
// frames in that order, each as Message.field followed by ": ", and then the description.
const ProtobufDecodeError deep{"invalid string value: data is not UTF-8 encoded",
                               {{"ComputeNode", "node_name"},
                                {"ConfigurationElement", "element"},
                                {"DataRoomConfiguration", "elements"},
                                {"DataRoom", "initial_configuration"}}};

TEST(DecodeErrorText, Display) {
    // With an empty stack, only the fixed prefix and the description remain.
    EXPECT_EQ(ProtobufDecodeError{"invalid varint"}.display(), "failed to decode Protobuf message: invalid varint");
    EXPECT_EQ(deep.display(),
              "failed to decode Protobuf message: ComputeNode.node_name: ConfigurationElement.element: "
              "DataRoomConfiguration.elements: DataRoom.initial_configuration: "
              "invalid string value: data is not UTF-8 encoded");
}

TEST(DecodeErrorText, Structured) {
    // structured quotes the description and writes every frame as a quoted pair. An empty stack
    // prints as [].
    EXPECT_EQ(ProtobufDecodeError{"buffer underflow"}.structured(), R"x(DecodeError { description: "buffer underflow", stack: [] })x");
    EXPECT_EQ(ProtobufDecodeError({"invalid wire type: Varint (expected LengthDelimited)", {{"DataRoom", "id"}}}).structured(),
              R"x(DecodeError { description: "invalid wire type: Varint (expected LengthDelimited)", stack: [("DataRoom", "id")] })x");
    EXPECT_EQ(deep.structured(),
              R"x(DecodeError { description: "invalid string value: data is not UTF-8 encoded", stack: [("ComputeNode", "node_name"), )x"
              R"x(("ConfigurationElement", "element"), ("DataRoomConfiguration", "elements"), ("DataRoom", "initial_configuration")] })x");
}

TEST(DecodeErrorText, CompileError) {
    // A CompileError carries exactly the display text, so both forms of the error read the same.
    EXPECT_EQ(deep.to_compile_error().message, deep.display());
    // to_compile_result turns a failed decode into an error whose message is the display text,
    // frames included. The expected message below shows the input's id field is not
    // length-delimited.
    const auto failed = to_compile_result(data_room::decode_data_room(vob::proto::testkit::B({2, 8, 1})));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message,
              "failed to decode Protobuf message: DataRoom.id: invalid wire type: Varint (expected LengthDelimited)");
    // On success the decoded message passes through, and its fields are reached through the
    // result.
    const auto decoded = to_compile_result(data_room::decode_data_room(vob::proto::testkit::B({3, 10, 1, 'r'})));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->id, "r");
}

}  // namespace
