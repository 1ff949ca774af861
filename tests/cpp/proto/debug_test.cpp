// Debug text of messages in its single-line and multi-line forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "proto/all_messages.hpp"
#include "vob/proto/debug.hpp"

namespace {

using namespace vob::proto;
using namespace vob::proto::data_room;

// The id mixes a quote, a backslash, a newline, the control byte 0x01 and a non-ASCII character.
// The nested config holds bytes 0x00 and 0xFF, so one value covers text escaping, byte lists,
// oneof cases and nested optionals.
const DataRoom room{
    .id = "r\"\\\n\x01é",
    .governance_protocol = GovernanceProtocol{.policy = StaticDataRoomPolicy{}},
    .initial_configuration =
        DataRoomConfiguration{.elements = {ConfigurationElement{
                                  .id = "n",
                                  .element = ComputeNode{.node_name = "n",
                                                         .node = ComputeNodeBranch{.config = std::string("\x00\xff", 2),
                                                                                   .dependencies = {"a"},
                                                                                   .output_format = ComputeNodeOutputFormat::Zip,
                                                                                   .protocol = ComputeNodeProtocol{.version = 3}}}}}},
};

TEST(DebugText, SingleLine) {
    EXPECT_EQ(debug_text(room),
              R"x(DataRoom { id: "r\"\\\n\u{1}é", name: "", description: "", )x"
              R"x(governance_protocol: Some(GovernanceProtocol { policy: Some(StaticDataRoomPolicy(StaticDataRoomPolicy)) }), )x"
              R"x(initial_configuration: Some(DataRoomConfiguration { elements: [ConfigurationElement { id: "n", element: )x"
              R"x(Some(ComputeNode(ComputeNode { node_name: "n", node: Some(Branch(ComputeNodeBranch { config: [0, 255], )x"
              R"x(dependencies: ["a"], output_format: Zip, protocol: Some(ComputeNodeProtocol { version: 3 }), )x"
              R"x(attestation_specification_id: "" })), rate_limiting: None })) }] }) })x");
}

TEST(DebugText, MultiLine) {
    const ConfigurationCommit commit{
        .id = "c",
        .data_room_history_pin = "\x01\x02",
        .modifications = {ConfigurationModification{.modification = DeleteModification{.id = "x"}}, ConfigurationModification{}},
    };
    // The multi-line form puts each field on its own line, indented four spaces per level, with a
    // comma after every field and element including the last. Some( and the case name each open a
    // level of their own. Unset bytes print as [].
    EXPECT_EQ(debug_text_pretty(commit),
              "ConfigurationCommit {\n"
              "    id: \"c\",\n"
              "    name: \"\",\n"
              "    data_room_id: [],\n"
              "    data_room_history_pin: [1, 2],\n"
              "    modifications: [\n"
              "        ConfigurationModification {\n"
              "            modification: Some(\n"
              "                Delete(\n"
              "                    DeleteModification {\n"
              "                        id: \"x\",\n"
              "                    },\n"
              "                ),\n"
              "            ),\n"
              "        },\n"
              "        ConfigurationModification {\n"
              "            modification: None,\n"
              "        },\n"
              "    ],\n"
              "}");
}

TEST(DebugText, ValuesOfEveryKind) {
    // An enumeration number with no name prints as the number; a named value prints its name, as
    // Zip does above.
    EXPECT_EQ(debug_text(ComputeNodeBranch{.output_format = static_cast<ComputeNodeOutputFormat>(5)}),
              R"x(ComputeNodeBranch { config: [], dependencies: [], output_format: 5, protocol: None, attestation_specification_id: "" })x");
    EXPECT_EQ(debug_text(synth_data::SynthColumnMask{.mask_type = -3}), "SynthColumnMask { mask_type: -3 }");
    // The uint64 maximum prints in full decimal.
    EXPECT_EQ(debug_text(gcg::GetResultsSizeResponse{.size_bytes = std::numeric_limits<std::uint64_t>::max()}),
              "GetResultsSizeResponse { size_bytes: 18446744073709551615 }");
    // Whole floats keep ".0" and negative zero keeps its sign. 1e20 uses an exponent with an
    // explicit plus sign. NaN and the infinities print as words.
    for (const auto& [value, text] : std::vector<std::pair<float, std::string>>{
             {0.0f, "0.0"}, {-0.0f, "-0.0"}, {1.0f, "1.0"}, {0.1f, "0.1"}, {-2.5f, "-2.5"}, {1e20f, "1e+20"},
             {std::numeric_limits<float>::quiet_NaN(), "NaN"}, {std::numeric_limits<float>::infinity(), "inf"},
             {-std::numeric_limits<float>::infinity(), "-inf"}}) {
        EXPECT_EQ(debug_text(synth_data::SynthDataWorkerConfiguration{.epsilon = value}),
                  "SynthDataWorkerConfiguration { columns: [], output_original_data_statistics: false, epsilon: " + text + " }");
    }
    // The entries were given as b then a but print sorted by key, inside braces.
    EXPECT_EQ(debug_text(gcg::ExecuteComputeRequest{.parameters = {{"b", "2"}, {"a", "1"}}}),
              R"x(ExecuteComputeRequest { data_room_id: [], compute_node_ids: [], scope_id: [], parameters: {"a": "1", "b": "2"} })x");
    // Optional scalars print Some(value) when set, even to zero, and None when unset.
    EXPECT_EQ(debug_text(gcg::DataRoomValidationError{.permission_index = 0, .compute_node_id = "n"}),
              R"x(DataRoomValidationError { message: "", permission_index: Some(0), compute_node_id: Some("n"), )x"
              R"x(user_permission_id: None, attestation_specification_id: None, authentication_method_id: None })x");
    // in_place_index<1> picks the failure case, whose case name prints in lower case around the
    // quoted text.
    EXPECT_EQ(debug_text(gcg::GcgResponse{.gcg_response = gcg::GcgResponse::Response(std::in_place_index<1>, "no")}),
              R"x(GcgResponse { gcg_response: Some(failure("no")) })x");
    // A message without fields prints as its bare name.
    EXPECT_EQ(debug_text(StaticDataRoomPolicy{}), "StaticDataRoomPolicy");
}

TEST(DebugText, ListsAndTuples) {
    const std::vector<ConfigurationCommit> commits{ConfigurationCommit{.id = "a"}};
    EXPECT_EQ(debug_text(std::vector<ConfigurationCommit>{}), "[]");
    // Several arguments print as one tuple in parentheses, and a vector prints as a bracketed
    // list.
    EXPECT_EQ(debug_text(DataRoom{}, commits),
              R"x((DataRoom { id: "", name: "", description: "", governance_protocol: None, initial_configuration: None }, )x"
              R"x([ConfigurationCommit { id: "a", name: "", data_room_id: [], data_room_history_pin: [], modifications: [] }]))x");
    // In the multi-line form each tuple member gets its own indented line with a trailing comma.
    EXPECT_EQ(debug_text_pretty(DataRoomConfiguration{}, std::vector<ConfigurationCommit>{}),
              "(\n"
              "    DataRoomConfiguration {\n"
              "        elements: [],\n"
              "    },\n"
              "    [],\n"
              ")");
}

// A list of texts, as error messages quote the lists of a request.
TEST(DebugText, ListsOfTexts) {
    const struct {
        std::vector<std::string> list;
        std::string_view expected;
    } cases[] = {
        {{}, "[]"},
        {{""}, R"x([""])x"},
        {{"a@x", "b"}, R"x(["a@x", "b"])x"},
        {{"a\"b", "c\\", "\n\t\x01", std::string("\0", 1), "é"}, R"x(["a\"b", "c\\", "\n\t\u{1}", "\0", "é"])x"},
        // Combining and non-printable characters as every debug form of a text shows them.
        {{std::string("n\0x", 3), "e\xcc\x81", "c\x01"}, R"x(["n\0x", "e\u{301}", "c\u{1}"])x"},
        {{"\xcc\x81x", "z\xe2\x80\x8bw", "\xc2\xa0\x7f"}, R"x(["\u{301}x", "z\u{200b}w", "\u{a0}\u{7f}"])x"},
    };
    for (const auto& c : cases) EXPECT_EQ(debug_list(c.list), c.expected);
}

}  // namespace
