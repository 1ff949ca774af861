// Decoding: exact errors with their stacks, merge and last-wins rules, unknown fields, framing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bytes.hpp"
#include "proto/all_messages.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/debug.hpp"

namespace {

using namespace vob::proto;
using namespace vob::proto::data_room;
using vob::proto::testkit::B;
using vob::proto::testkit::framed;
using vob::proto::testkit::show;

using Stack = std::vector<DecodeStackEntry>;

// Decodes a length-prefixed T and returns its error. On success it returns an error described as
// "decoded without error" with an empty stack, so a case that wrongly decodes fails with a
// readable description.
template <class T>
ProtobufDecodeError decode_error(std::string_view input) {
    auto result = decode_length_prefixed<T>(input);
    if (result) return {"decoded without error", {}};
    return result.error();
}

// One failing input. decode is either decode_error<T> or a lambda around another entry point. The
// expected stack lists (message, field) pairs from the innermost field outwards, as the deep cases
// below show.
struct Malformed {
    const char* name;
    std::function<ProtobufDecodeError(std::string_view)> decode;
    std::string input;
    std::string description;
    Stack stack;
};

// Lets gtest name each parameterized case by its name rather than dumping its bytes.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class DecodeMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(DecodeMalformed, FailsWithDescriptionAndStack) {
    const Malformed& c = GetParam();
    const ProtobufDecodeError error = c.decode(c.input);
    EXPECT_EQ(error.description, c.description);
    EXPECT_EQ(error.stack, c.stack);
}

// `depth` groups of field 9 opened and closed again, inside a DataRoom.
std::string nested_groups(int depth) {
    // 9<<3|3 (75) is the start-group key of field 9 and 9<<3|4 (76) its end-group key. The body is
    // `depth` starts followed by `depth` ends, each group closing the one opened last. Field 9 is
    // a number DataRoom does not know.
    std::string body(static_cast<std::size_t>(depth), static_cast<char>(9 << 3 | 3));
    body += std::string(static_cast<std::size_t>(depth), static_cast<char>(9 << 3 | 4));
    return framed(body);
}

// After the frame: 42 is field 5 (initial_configuration, 7 bytes), 10 is field 1 (elements, 5
// bytes), 18 is field 2 (the ComputeNode case, 3 bytes), and 10 is field 1 (node_name) holding the
// single byte 0xFF. This gives the four-entry stack expected below.
const std::string bad_node_name_room = framed(B({42, 7, 10, 5, 18, 3, 10, 1, 0xFF}));

// These fail at the top level outside any field, so their stacks are empty. The frame length
// itself can be missing, unterminated (0x80) or longer than the input. A key varint of ten 0xFF
// bytes never ends. A tenth byte of 0x02 overflows 64 bits. In the key above 32 bits, 0x10 in the
// fifth byte is 2^32 = 4294967296. Keys 14 and 15 carry wire types 6 and 7, and keys 0 and 2 carry
// field number 0.
INSTANTIATE_TEST_SUITE_P(
    Framing, DecodeMalformed,
    ::testing::Values(
        Malformed{"empty input", decode_error<DataRoom>, "", "invalid varint", {}},
        Malformed{"unterminated length", decode_error<DataRoom>, B({0x80}), "invalid varint", {}},
        Malformed{"length beyond input", decode_error<DataRoom>, B({5, 10}), "buffer underflow", {}},
        Malformed{"eleven-byte key", decode_error<DataRoom>, B({10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
                  "invalid varint", {}},
        Malformed{"tenth byte above 1", decode_error<DataRoom>, B({10, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02}),
                  "invalid varint", {}},
        Malformed{"key above 32 bits", decode_error<DataRoom>, B({5, 0x80, 0x80, 0x80, 0x80, 0x10}),
                  "invalid key value: 4294967296", {}},
        Malformed{"wire type 6", decode_error<DataRoom>, B({1, 14}), "invalid wire type value: 6", {}},
        Malformed{"wire type 7", decode_error<DataRoom>, B({1, 15}), "invalid wire type value: 7", {}},
        Malformed{"field number 0", decode_error<DataRoom>, B({2, 0, 0}), "invalid tag value: 0", {}},
        Malformed{"field number 0 length-delimited", decode_error<DataRoom>, B({2, 2, 0}), "invalid tag value: 0", {}}));

// A known field read with the wrong wire type, or with a bad value, fails with that field on the
// stack. For example, key 8 is field 1 as a varint, but id is length-delimited. 0xED 0xA0 0x80
// encodes a surrogate, which UTF-8 forbids. A field reaching past the body of its enclosing
// message, or past the top-level frame, is "delimited length exceeded", whereas a frame longer
// than the input is "buffer underflow". The decode_gcg_response case shows that commits it does
// not keep are still checked.
INSTANTIATE_TEST_SUITE_P(
    KnownFields, DecodeMalformed,
    ::testing::Values(
        Malformed{"text as varint", decode_error<DataRoom>, B({2, 8, 1}), "invalid wire type: Varint (expected LengthDelimited)",
                  {{"DataRoom", "id"}}},
        Malformed{"message as fixed32", decode_error<DataRoom>, B({5, 37, 0, 0, 0, 0}),
                  "invalid wire type: ThirtyTwoBit (expected LengthDelimited)", {{"DataRoom", "governance_protocol"}}},
        Malformed{"bool as length-delimited", decode_error<ComputeNodeLeaf>, B({2, 10, 0}),
                  "invalid wire type: LengthDelimited (expected Varint)", {{"ComputeNodeLeaf", "is_required"}}},
        Malformed{"float as varint", decode_error<compute_container::StaticImage>, B({2, 56, 0}),
                  "invalid wire type: Varint (expected ThirtyTwoBit)",
                  {{"StaticImage", "extra_chunk_cache_size_to_available_memory_ratio"}}},
        Malformed{"number as start group", decode_error<ComputeNodeProtocol>, B({2, 11, 12}),
                  "invalid wire type: StartGroup (expected Varint)", {{"ComputeNodeProtocol", "version"}}},
        Malformed{"number as end group", decode_error<ComputeNodeProtocol>, B({1, 12}),
                  "invalid wire type: EndGroup (expected Varint)", {{"ComputeNodeProtocol", "version"}}},
        Malformed{"uint64 as fixed64", decode_error<ComputeNodeAirlock>, B({9, 9, 0, 0, 0, 0, 0, 0, 0, 0}),
                  "invalid wire type: SixtyFourBit (expected Varint)", {{"ComputeNodeAirlock", "quota_bytes"}}},
        Malformed{"text not UTF-8", decode_error<DataRoom>, B({3, 10, 1, 0xC0}),
                  "invalid string value: data is not UTF-8 encoded", {{"DataRoom", "id"}}},
        Malformed{"text with a surrogate", decode_error<DataRoom>, B({5, 18, 3, 0xED, 0xA0, 0x80}),
                  "invalid string value: data is not UTF-8 encoded", {{"DataRoom", "name"}}},
        Malformed{"text length beyond input", decode_error<DataRoom>, B({3, 10, 5, 97}), "buffer underflow", {{"DataRoom", "id"}}},
        Malformed{"bool value unterminated", decode_error<ComputeNodeLeaf>, B({2, 8, 0x80}), "invalid varint",
                  {{"ComputeNodeLeaf", "is_required"}}},
        Malformed{"float cut short", decode_error<synth_data::SynthDataWorkerConfiguration>, B({3, 29, 0, 0}), "buffer underflow",
                  {{"SynthDataWorkerConfiguration", "epsilon"}}},
        Malformed{"node name not UTF-8 deep in a room", decode_error<DataRoom>, bad_node_name_room,
                  "invalid string value: data is not UTF-8 encoded",
                  {{"ComputeNode", "node_name"},
                   {"ConfigurationElement", "element"},
                   {"DataRoomConfiguration", "elements"},
                   {"DataRoom", "initial_configuration"}}},
        Malformed{"nested fields run past their body", decode_error<DataRoom>, B({4, 34, 1, 10, 0}), "delimited length exceeded",
                  {{"DataRoom", "governance_protocol"}}},
        Malformed{"top-level fields run past the frame", decode_error<DataRoom>, B({1, 10, 1, 97}), "delimited length exceeded", {}},
        Malformed{"add element failure",
                  decode_error<ConfigurationCommit>, framed(B({42, 7, 10, 5, 10, 3, 10, 1, 0xFF})),
                  "invalid string value: data is not UTF-8 encoded",
                  {{"ConfigurationElement", "id"},
                   {"AddModification", "element"},
                   {"ConfigurationModification", "modification"},
                   {"ConfigurationCommit", "modifications"}}},
        Malformed{"failure inside an attestation variant", decode_error<attestation::AttestationSpecification>,
                  framed(B({10, 2, 24, 0x80})), "invalid varint",
                  {{"AttestationSpecificationIntelEpid", "accept_debug"}, {"AttestationSpecification", "attestation_specification"}}},
        Malformed{"pki with wrong wire type", decode_error<gcg::UserAuth>, framed(B({10, 2, 8, 1})),
                  "invalid wire type: Varint (expected LengthDelimited)", {{"Pki", "cert_chain_pem"}, {"UserAuth", "pki"}}},
        Malformed{"endorsement failure", decode_error<gcg::UserAuth>, framed(B({18, 4, 18, 2, 8, 0})),
                  "invalid wire type: Varint (expected LengthDelimited)",
                  {{"EnclaveEndorsement", "endorsement_certificate_der"},
                   {"EnclaveEndorsements", "qj_pki"},
                   {"UserAuth", "enclave_endorsements"}}},
        Malformed{"validation error message not UTF-8", decode_error<gcg::GcgResponse>, framed(B({18, 5, 18, 3, 10, 1, 0xFF})),
                  "invalid string value: data is not UTF-8 encoded",
                  {{"DataRoomValidationError", "message"},
                   {"CreateDataRoomResponse", "create_data_room_response"},
                   {"GcgResponse", "gcg_response"}}},
        Malformed{"failure member as varint", decode_error<gcg::GcgResponse>, B({2, 8, 1}),
                  "invalid wire type: Varint (expected LengthDelimited)", {{"GcgResponse", "gcg_response"}}},
        Malformed{"endorsement response member", decode_error<gcg::GcgResponse>, framed(B({0xAA, 0x06, 2, 18, 0x01})),
                  "buffer underflow",
                  {{"EndorsementResponse", "endorsement_response"}, {"GcgResponse", "gcg_response"}}},
        Malformed{"retrieved commit not UTF-8 (read, though not kept)",
                  [](std::string_view input) { return gcg::decode_gcg_response(input).error(); },
                  framed(B({26, 9, 18, 2, 18, 0, 18, 3, 10, 1, 0xFF})), "invalid string value: data is not UTF-8 encoded",
                  {{"ConfigurationCommit", "id"}, {"RetrieveDataRoomResponse", "commits"}, {"GcgResponse", "gcg_response"}}},
        Malformed{"map entry with a bad key", decode_error<gcg::ExecuteComputeRequest>, framed(B({42, 3, 10, 1, 0xFF})),
                  "invalid string value: data is not UTF-8 encoded", {{"ExecuteComputeRequest", "parameters"}}}));

// Unknown fields use field 9 with each wire type: 72 varint, 73 fixed64, 74 length-delimited, 75
// start group, 76 end group and 77 fixed32. They are skipped but still checked. An end group with
// nothing open, or one closing field 10 (84) inside field 9's group, is rejected. A group never
// closed reads past the end as an invalid varint.
INSTANTIATE_TEST_SUITE_P(
    UnknownFields, DecodeMalformed,
    ::testing::Values(
        Malformed{"lone end group", decode_error<DataRoom>, B({1, 76}), "unexpected end group tag", {}},
        Malformed{"end group of another field", decode_error<DataRoom>, B({2, 75, 84}), "unexpected end group tag", {}},
        Malformed{"group never closed", decode_error<DataRoom>, B({1, 75}), "invalid varint", {}},
        Malformed{"fixed64 past the end", decode_error<DataRoom>, B({3, 73, 0, 0}), "buffer underflow", {}},
        Malformed{"fixed32 past the end", decode_error<DataRoom>, B({2, 77, 0}), "buffer underflow", {}},
        Malformed{"length-delimited past the end", decode_error<DataRoom>, B({3, 74, 9, 0}), "buffer underflow", {}},
        Malformed{"varint unterminated", decode_error<DataRoom>, B({2, 72, 0x80}), "invalid varint", {}},
        Malformed{"unknown field inside a nested message", decode_error<DataRoom>, B({4, 34, 2, 76, 0}),
                  "unexpected end group tag", {{"DataRoom", "governance_protocol"}}},
        Malformed{"groups 100 deep", decode_error<DataRoom>, nested_groups(100), "recursion limit reached", {}},
        Malformed{"groups 1000 deep", decode_error<DataRoom>, nested_groups(1000), "recursion limit reached", {}}));

// 99 nested groups decode to a default room while 100 hit the recursion limit, which puts the
// budget between the two.
TEST(DecodeLimits, GroupsUpTo99DeepAreSkipped) {
    const auto decoded = decode_length_prefixed<DataRoom>(nested_groups(99));
    ASSERT_TRUE(decoded) << decoded.error().display();
    EXPECT_EQ(*decoded, DataRoom{});
}

TEST(DecodeLimits, GroupsInsideNestedMessagesShareTheBudget) {
    // Inside governance_protocol the body has one level less: 98 groups pass, 99 fail.
    for (const int depth : {98, 99}) {
        std::string groups(static_cast<std::size_t>(depth), static_cast<char>(9 << 3 | 3));
        groups += std::string(static_cast<std::size_t>(depth), static_cast<char>(9 << 3 | 4));
        // "\x22" is key 34, field 4 (governance_protocol) length-delimited. The nested message
        // uses one level of the budget, so one group fewer fits.
        const auto decoded = decode_length_prefixed<DataRoom>(framed("\x22" + framed(groups)));
        if (depth == 98) {
            EXPECT_TRUE(decoded);
        } else {
            ASSERT_FALSE(decoded);
            EXPECT_EQ(decoded.error().description, "recursion limit reached");
            // The limit error names the enclosing field, as other failures inside a nested message
            // do.
            EXPECT_EQ(decoded.error().stack, (Stack{{"DataRoom", "governance_protocol"}}));
        }
    }
}

// ---------------------------------------------------------------------------------------------

template <class T>
T decode_ok(const std::string& body) {
    // Frames the body, records a test failure with the error text if decoding fails, and returns a
    // default T so the test can go on.
    auto result = decode_length_prefixed<T>(framed(body));
    EXPECT_TRUE(result) << result.error().display();
    return result ? *result : T{};
}

TEST(DecodeFraming, DefaultMessageAndTrailingBytes) {
    // A zero-length frame is the default message.
    EXPECT_EQ(decode_length_prefixed<DataRoom>(B({0})), DataRoom{});
    // Frame length 3 covers 10, 1, 'r', and the 0xFF bytes after the frame are not read.
    EXPECT_EQ(decode_length_prefixed<DataRoom>(B({3, 10, 1, 114, 0xFF, 0xFF})), (DataRoom{.id = "r"}));
    EXPECT_EQ(decode_data_room(B({0})), DataRoom{});
    // Frame 6 holds modifications (42, 3 bytes). Inside them, key 26 opens a 1-byte body
    // containing only key 10, whose length byte lies outside it, so the error carries both
    // enclosing fields.
    const auto overrun = decode_configuration_commit(B({6, 42, 3, 26, 1, 10, 0}));
    ASSERT_FALSE(overrun);
    EXPECT_EQ(overrun.error().description, "delimited length exceeded");
    EXPECT_EQ(overrun.error().stack, (Stack{{"ConfigurationModification", "modification"}, {"ConfigurationCommit", "modifications"}}));
    // Empty messages leave the optional message unset and every oneof at index 0, no case.
    EXPECT_EQ(gcg::decode_user_auth(B({0}))->pki, std::nullopt);
    EXPECT_EQ(gcg::decode_gcg_response(B({0}))->gcg_response.index(), 0u);
    EXPECT_EQ(attestation::decode_attestation_specification(B({0}))->attestation_specification.index(), 0u);
}

TEST(DecodeMerge, ScalarsLastWinsListsAppendMessagesMerge) {
    // id twice, dependencies twice, protocol twice (merged), output format twice.
    const auto room = decode_ok<DataRoom>(B({10, 1, 'a', 10, 1, 'b'}));
    EXPECT_EQ(room.id, "b");
    // Dependencies (field 2) append, the empty one included. Protocol (field 4) first sets version
    // 7, then merges an empty body that leaves it at 7. Output format (field 3) is 1 then 0, so
    // the last, Raw, wins.
    const auto branch = decode_ok<ComputeNodeBranch>(B({18, 1, 'x', 18, 0, 34, 2, 8, 7, 34, 0, 24, 1, 24, 0}));
    EXPECT_EQ(branch.dependencies, (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(branch.protocol, (ComputeNodeProtocol{.version = 7}));
    EXPECT_EQ(branch.output_format, ComputeNodeOutputFormat::Raw);
    // Two occurrences of initial_configuration merge their element lists.
    const auto merged = decode_ok<DataRoom>(B({42, 5, 10, 3, 10, 1, 'a', 42, 5, 10, 3, 10, 1, 'b'}));
    ASSERT_TRUE(merged.initial_configuration);
    ASSERT_EQ(merged.initial_configuration->elements.size(), 2u);
    EXPECT_EQ(merged.initial_configuration->elements[1].id, "b");
}

TEST(DecodeMerge, OneofLastVariantWinsSameVariantMerges) {
    // Field 1 sets one case with "a", then 98 (field 12) sets another with "b". The later case
    // replaces the earlier one entirely.
    const auto permission = decode_ok<Permission>(B({10, 3, 10, 1, 'a', 98, 3, 10, 1, 'b'}));
    EXPECT_EQ(permission.permission, Permission::Variant{RetrieveComputeResultPermission{.compute_node_id = "b"}});

    // An empty occurrence of one case, then field 3, leaves the field-3 case at index 3.
    const auto modification = decode_ok<ConfigurationModification>(B({18, 0, 26, 3, 10, 1, 'n'}));
    EXPECT_EQ(modification.modification.index(), 3u);

    // The same case twice merges: config comes from the first body and dependencies from the
    // second.
    const auto node = decode_ok<ComputeNode>(B({26, 3, 10, 1, 'c', 26, 3, 18, 1, 'd'}));
    EXPECT_EQ(node.node, (ComputeNode::Node{ComputeNodeBranch{.config = "c", .dependencies = {"d"}}}));

    const auto response = decode_ok<gcg::GcgResponse>(B({18, 2, 10, 0, 74, 0}));
    EXPECT_EQ(response.gcg_response.index(), std::size_t{gcg::GcgResponse::retrieve_published_datasets});

    // Field 1 (bytes) then an empty field 2 gives index 2. The reverse order gives index 1 holding
    // the byte 1, so the last field present decides.
    const auto created = decode_ok<gcg::CreateDataRoomResponse>(B({10, 1, 1, 18, 0}));
    EXPECT_EQ(created.create_data_room_response.index(), 2u);
    const auto created_id = decode_ok<gcg::CreateDataRoomResponse>(B({18, 0, 10, 1, 1}));
    ASSERT_EQ(created_id.create_data_room_response.index(), 1u);
    EXPECT_EQ(std::get<1>(created_id.create_data_room_response), B({1}));

    const auto endorsement = decode_ok<identity_endorsement::EndorsementResponse>(B({18, 0, 26, 0}));
    EXPECT_EQ(endorsement.endorsement_response.index(), 2u);

    // The failure text given twice keeps the last text; texts are not joined.
    const auto failure = decode_ok<gcg::GcgResponse>(B({10, 1, 'a', 10, 1, 'b'}));
    EXPECT_EQ(failure.gcg_response, gcg::GcgResponse::Response(std::in_place_index<1>, "b"));
}

// Cases kept in boxes: an empty body sets the case with the default message without allocating
// it, which must still compare, merge, copy and encode as the message.
TEST(DecodeMerge, BoxedCasesBehaveAsTheirMessage) {
    // Key 18 with length 0 sets the ComputeNode case to an empty message, which differs from an
    // unset element.
    const auto empty = decode_ok<ConfigurationElement>(B({18, 0}));
    EXPECT_EQ(empty, (ConfigurationElement{.element = ComputeNode{}}));
    EXPECT_NE(empty, ConfigurationElement{});
    // The present empty case is written back as the same two bytes.
    EXPECT_EQ(encode_message(empty), B({18, 0}));
    EXPECT_EQ(debug_text(empty), "ConfigurationElement { id: \"\", element: Some(ComputeNode(ComputeNode { node_name: \"\", "
                                 "node: None, rate_limiting: None })) }");

    // Content and an empty occurrence of the same case merge in either order.
    const ComputeNode named{.node_name = "n"};
    // Named content and an empty occurrence of the same case merge to the named node in either
    // order.
    EXPECT_EQ(vob::proto::get<ComputeNode>(decode_ok<ConfigurationElement>(B({18, 3, 10, 1, 'n', 18, 0})).element), named);
    EXPECT_EQ(vob::proto::get<ComputeNode>(decode_ok<ConfigurationElement>(B({18, 0, 18, 3, 10, 1, 'n'})).element), named);

    // A copy is a value of its own, and changing an empty box leaves every other empty box default.
    ConfigurationElement copy = empty;
    // Writing through get on the copy gives the copy its own message. The next checks show that
    // the source and a freshly decoded empty case are still default.
    vob::proto::get<ComputeNode>(copy.element).node = ComputeNodeBranch{.config = "c"};
    EXPECT_EQ(vob::proto::get_if<ComputeNodeBranch>(&vob::proto::get<ComputeNode>(copy.element).node)->config, "c");
    EXPECT_EQ(empty, (ConfigurationElement{.element = ComputeNode{}}));
    EXPECT_EQ(vob::proto::get<ComputeNode>(decode_ok<ConfigurationElement>(B({18, 0})).element), ComputeNode{});
    ConfigurationElement moved = std::move(copy);
    EXPECT_TRUE(vob::proto::holds_alternative<ComputeNode>(moved.element));
    // 18 with length 5 wraps the node case 26, length 3, which is the branch holding config "c" as
    // 10, 1, 'c'.
    EXPECT_EQ(encode_message(moved), B({18, 5, 26, 3, 10, 1, 'c'}));
}

TEST(DecodeMerge, EmptyResponseMembersStayDistinct) {
    // Keys 66 and 50 select two different cases, each with an empty body. They decode to different
    // indexes and compare unequal.
    const auto published = decode_ok<gcg::GcgResponse>(B({66, 0}));
    const auto other = decode_ok<gcg::GcgResponse>(B({50, 0}));
    EXPECT_EQ(published.gcg_response.index(), std::size_t{gcg::GcgResponse::publish_dataset});
    EXPECT_EQ(other.gcg_response.index(), 6u);
    EXPECT_NE(published, other);
    EXPECT_EQ(encode_message(published), B({66, 0}));
    // The two-byte key 0xAA 0x06 is (0x2A + 6·128) = 810, that is field 101, length-delimited.
    const auto endorsement = decode_ok<gcg::GcgResponse>(B({0xAA, 0x06, 0}));
    EXPECT_EQ(endorsement.gcg_response.index(), std::size_t{gcg::GcgResponse::endorsement});
}

TEST(DecodeMerge, NumbersAndFlags) {
    // A bool is true for any nonzero varint, including 2^32 (four 0x80 bytes then 0x10), whose low
    // 32 bits are zero.
    EXPECT_TRUE(decode_ok<ComputeNodeLeaf>(B({8, 2})).is_required);
    EXPECT_TRUE(decode_ok<ComputeNodeLeaf>(B({8, 0x80, 0x80, 0x80, 0x80, 0x10})).is_required);
    // uint32 keeps the low 32 bits of the varint; an enumeration keeps any number.
    EXPECT_EQ(decode_ok<ComputeNodeProtocol>(B({8, 0x85, 0x80, 0x80, 0x80, 0x10})).version, 5u);
    // The unnamed enumeration value 5 is kept and re-encoded as the same bytes.
    const auto branch = decode_ok<ComputeNodeBranch>(B({24, 5}));
    EXPECT_EQ(static_cast<int>(branch.output_format), 5);
    EXPECT_EQ(encode_message(branch), B({24, 5}));
    // Negative numbers arrive as ten-byte varints. Nine 0xFF bytes and a final 1 read as -1, and
    // 0xFE in front reads as -2.
    EXPECT_EQ(decode_ok<gcg::RetrieveDataRoomStatusResponse>(B({8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1})).status, -1);
    EXPECT_EQ(decode_ok<compute_sql::PrivacySettings>(B({8, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1}))
                  .min_aggregation_group_size,
              -2);
    // Key 29 is field 3 fixed32. The little-endian bytes 0x3F800000 are the IEEE-754 single 1.0.
    EXPECT_EQ(decode_ok<synth_data::SynthDataWorkerConfiguration>(B({29, 0, 0, 0x80, 0x3F})).epsilon, 1.0f);
}

TEST(DecodeMerge, PresenceOfOptionalValues) {
    // An optional number present as 0 is distinct from an absent one, and the same holds for an
    // optional empty string.
    EXPECT_EQ(decode_ok<gcg::DataRoomValidationError>(B({16, 0})).permission_index, std::optional<std::uint64_t>(0));
    EXPECT_EQ(decode_ok<gcg::DataRoomValidationError>(B({})).permission_index, std::nullopt);
    EXPECT_EQ(decode_ok<gcg::RetrieveDataRoomResponse>(B({26, 0})).high_level_representation, std::optional<std::string>(""));
    EXPECT_EQ(decode_ok<gcg::RetrieveDataRoomResponse>(B({})).high_level_representation, std::nullopt);
    // The driver's response keeps no commits of a retrieved room (nothing reads them); the message
    // decoded alone keeps them.
    const std::string retrieved_body = B({18, 3, 10, 1, 'c', 18, 0, 26, 1, 'h'});
    EXPECT_EQ(decode_ok<gcg::RetrieveDataRoomResponse>(retrieved_body).commits.size(), 2u);
    // The body wrapped as the retrieve_data_room case (field 3) of a framed GcgResponse: its
    // commits are dropped, while high_level_representation is kept.
    const auto response = gcg::decode_gcg_response(framed(B({26}) + framed(retrieved_body)));
    ASSERT_TRUE(response);
    const auto& retrieved = std::get<gcg::GcgResponse::retrieve_data_room>(response->gcg_response);
    EXPECT_EQ(retrieved, (gcg::RetrieveDataRoomResponse{.high_level_representation = "h"}));
    // A present empty nested message survives a round trip; an absent one stays absent.
    const auto with_protocol = decode_ok<ComputeNodeBranch>(B({34, 0}));
    EXPECT_EQ(with_protocol.protocol, ComputeNodeProtocol{});
    EXPECT_EQ(encode_message(with_protocol), B({34, 0}));
    EXPECT_NE(with_protocol, ComputeNodeBranch{});
}

// The driver's response keeps no published datasets either; their hashes are read from its bytes
// by the rules decoding has: occurrences of the case merge, another case before them is
// overridden, unknown fields are skipped, a field given again replaces its value.
TEST(DecodeMerge, PublishedDatasetHashesFollowTheDecodingRules) {
    // dataset wraps fields as a field-1 entry. hashed puts the leaf name in field 1 and the hash
    // in field 4 (34). published wraps datasets in field 9 (74), the retrieve_published_datasets
    // case.
    const auto dataset = [](std::string_view fields) { return B({10}) + framed(fields); };
    const auto hashed = [&](std::string_view leaf, std::string_view hash) {
        return dataset(B({10}) + framed(leaf) + B({34}) + framed(hash));
    };
    const auto published = [](std::string_view datasets) { return B({74}) + framed(datasets); };
    const std::string other_case = B({82, 0});      // remove_published_dataset (10)
    const std::string unknown_field = B({240, 1, 5});  // field 30, a varint
    using Hash = std::optional<std::string_view>;
    // In "fields given again" the leaf is first 'b' then 'a', so hash "7" belongs to a and b has
    // none. "no hash" gives a present empty hash. Entries without a leaf name match no leaf.
    const struct {
        const char* name;
        std::string body;
        Hash a, b;
    } cases[] = {
        {"last of a leaf", published(hashed("a", "1") + hashed("b", "2") + hashed("a", "3")), "3", "2"},
        {"occurrences merge", published(hashed("a", "1")) + published(hashed("b", "2")), "1", "2"},
        {"another case overrides", published(hashed("a", "1")) + other_case + published(hashed("b", "2")), std::nullopt, "2"},
        {"unknown fields skipped", published(hashed("a", "1") + unknown_field) + unknown_field + published(hashed("b", "2")), "1", "2"},
        {"fields given again", published(dataset(B({10, 1, 'b', 18, 0, 24, 5, 10, 1, 'a', 34, 1, '7', 50, 0}))), "7", std::nullopt},
        {"no hash", published(dataset(B({10, 1, 'a'}))), "", std::nullopt},
        {"empty datasets", published(B({10, 0, 10, 0})), std::nullopt, std::nullopt},
    };
    const std::string_view leaves[] = {"a", "b"};
    for (const auto& c : cases) {
        const std::string bytes = framed(c.body);
        const auto response = gcg::decode_gcg_response(bytes);
        ASSERT_TRUE(response) << c.name;
        ASSERT_EQ(response->gcg_response.index(), std::size_t{gcg::GcgResponse::retrieve_published_datasets}) << c.name;
        // The decoded response keeps no datasets. published_dataset_hashes reads the hashes from
        // the raw bytes, one result per entry of leaves, in that order.
        EXPECT_TRUE(std::get<gcg::GcgResponse::retrieve_published_datasets>(response->gcg_response).published_datasets.empty());
        EXPECT_EQ(gcg::published_dataset_hashes(bytes, leaves), (std::vector<Hash>{c.a, c.b})) << c.name;
    }
}

// The fields are: 72, field 9 varint; 81, field 10 with 8 bytes; 90, field 11 "xy"; 99, field 12
// group holding field 1 and field 2 entries, closed by 100; and 109, field 13 with 4 bytes. Those
// inner fields carry DataRoom's own numbers yet leave the room's fields alone.
TEST(DecodeUnknown, EveryWireTypeIsSkippedAndDropped) {
    // Unknown fields 9 to 13 with each wire type, a group holding fields of its own, around id.
    const std::string body = B({72, 0xFF, 0x01, 10, 1, 'r', 81, 1, 2, 3, 4, 5, 6, 7, 8, 90, 2, 'x', 'y', 99, 8, 1, 18, 0, 100,
                                109, 1, 2, 3, 4});
    const auto room = decode_ok<DataRoom>(body);
    EXPECT_EQ(room, DataRoom{.id = "r"});
    // Skipped unknown fields are not kept, so re-encoding gives only the id.
    EXPECT_EQ(encode_message(room), B({10, 1, 'r'}));

    const auto node = decode_ok<ComputeNode>(B({10, 1, 'n', 58, 0}));
    EXPECT_EQ(node, ComputeNode{.node_name = "n"});
    // 0x92 0x03 is 18 + 3·128 = 402, field 50 length-delimited. It is unknown, so no case is set.
    EXPECT_EQ(decode_ok<gcg::GcgResponse>(B({0x92, 0x03, 0})).gcg_response.index(), 0u);
    EXPECT_EQ(decode_ok<gcg::ReadAuxiliaryStateResponse>(B({10, 1, 'x', 18, 0})).values.size(), 1u);
    EXPECT_EQ(decode_ok<attestation::AttestationSpecification>(B({50, 0})).attestation_specification.index(), 0u);
}

TEST(DecodeRoundTrip, KeepsOrderAndUnsetEntries) {
    // An empty Permission between two set ones survives the round trip, and the order is kept.
    const UserPermission user{.email = "e",
                              .permissions = {Permission{.permission = DryRunPermission{}}, Permission{},
                                              Permission{.permission = LeafCrudPermission{.leaf_node_id = "l"}}},
                              .authentication_method_id = "a"};
    EXPECT_EQ(decode_ok<UserPermission>(encode_message(user)), user);

    // Written back in field order, whatever order it came in.
    const auto endorsements = decode_ok<identity_endorsement::EnclaveEndorsements>(B({26, 0, 10, 3, 10, 1, 7}));
    EXPECT_EQ(encode_message(endorsements), B({10, 3, 10, 1, 7, 26, 0}));

    const attestation::AttestationSpecification snp{.attestation_specification = attestation::AttestationSpecificationAmdSnp{
                                                        .authorized_chip_ids = {B({1, 2}), ""}}};
    EXPECT_EQ(decode_ok<attestation::AttestationSpecification>(encode_message(snp)), snp);

    // Map entries: a later entry for the same key wins; entries come back sorted.
    const auto request = decode_ok<gcg::ExecuteComputeRequest>(B({42, 6, 10, 1, 'b', 18, 1, '1', 42, 6, 10, 1, 'b', 18, 1, '2',
                                                                  42, 3, 18, 1, 'v'}));
    EXPECT_EQ(request.parameters, (std::map<std::string, std::string>{{"", "v"}, {"b", "2"}}));
}

TEST(DecodeEquality, PresenceAndOrderMatter) {
    // An AddModification with no element differs from one with an empty element.
    const ConfigurationCommit absent{.modifications = {ConfigurationModification{.modification = AddModification{}}}};
    const ConfigurationCommit empty{
        .modifications = {ConfigurationModification{.modification = AddModification{.element = ConfigurationElement{}}}}};
    EXPECT_NE(absent, empty);
    EXPECT_NE(DataRoom{}, DataRoom{.initial_configuration = DataRoomConfiguration{}});
    const DataRoomConfiguration ab{.elements = {ConfigurationElement{.id = "a"}, ConfigurationElement{.id = "b"}}};
    const DataRoomConfiguration ba{.elements = {ConfigurationElement{.id = "b"}, ConfigurationElement{.id = "a"}}};
    EXPECT_NE(ab, ba);
    // Element order is kept through encoding and decoding, and order takes part in equality.
    EXPECT_EQ(ab, decode_ok<DataRoomConfiguration>(encode_message(ab)));
}

}  // namespace

namespace {

// `text` as the id of a DataRoom, decoded: the id, or the error's description.
std::string decoded_id(const std::string& text) {
    // Frames `text` as field 1 of a DataRoom and returns the decoded id or the error description.
    auto room = decode_length_prefixed<DataRoom>(framed(B({10}) + framed(text)));
    return room ? room->id : room.error().description;
}

}  // namespace

TEST(DecodeTexts, OneNonAsciiCharacterAnywhereIsChecked) {
    // Texts are checked a word at a time: a character at every place of texts of every length up
    // to three words, in the first, last and overlapping words and in the short forms.
    const std::string not_utf8 = "invalid string value: data is not UTF-8 encoded";
    // Every length from 0 to 24 bytes, with a bad byte placed at each position in turn.
    for (std::size_t size = 0; size <= 24; ++size) {
        const std::string ascii(size, 'a');
        EXPECT_EQ(decoded_id(ascii), ascii);
        for (std::size_t at = 0; at < size; ++at) {
            SCOPED_TRACE(std::to_string(size) + " bytes, at " + std::to_string(at));
            std::string text = ascii;
            // 0xFF is never valid in UTF-8.
            text[at] = static_cast<char>(0xFF);
            EXPECT_EQ(decoded_id(text), not_utf8);
            // The first byte of a two-byte character: cut off, followed by ASCII, then completed.
            text[at] = static_cast<char>(0xC3);
            EXPECT_EQ(decoded_id(text), not_utf8);
            if (at + 1 < size) {
                // 0xC3 0xA9 is a complete two-byte character, and the text decodes back unchanged.
                text[at + 1] = static_cast<char>(0xA9);
                EXPECT_EQ(decoded_id(text), text);
            }
        }
    }
}

TEST(DecodeLists, SizedOnceWhateverTheirKeysAndLengths) {
    // Elements of one-, two- and three-byte lengths, between unknown fields of every form (a key
    // of two bytes, a varint, fixed widths): every list is allocated once, at its size.
    DataRoomConfiguration configuration;
    // Ids of 0, 1, 5 and 120 bytes have one-byte lengths, 130 and 300 bytes two-byte lengths, and
    // 20000 (at least 16384) a three-byte length, so elements of different sizes sit side by side.
    for (const std::size_t size : {0, 1, 120, 130, 20000, 5, 300}) {
        configuration.elements.push_back(ConfigurationElement{.id = std::string(size, 'e')});
    }
    const std::string elements = encode_message(configuration);
    // The unknown fields are: a two-byte key 0x82 0x01 (field 16, length-delimited), field 2 with
    // a two-byte varint, field 3 fixed64 and field 3 fixed32.
    const std::string unknown = B({0x82, 0x01, 1, 'u', 16, 0x80, 0x01, 25, 1, 2, 3, 4, 5, 6, 7, 8, 29, 1, 2, 3, 4});
    // The first element (an empty one) is two bytes.
    for (const std::string& body : {elements, unknown + elements, elements.substr(0, 2) + unknown + elements.substr(2),
                                    elements + unknown}) {
        SCOPED_TRACE(show(body.substr(0, 12)));
        auto decoded = decode_length_prefixed<DataRoomConfiguration>(framed(body));
        ASSERT_TRUE(decoded) << decoded.error().display();
        EXPECT_EQ(*decoded, configuration);
        // A capacity equal to the element count shows the vector was never grown past its final
        // size, whichever unknown fields sit between elements.
        EXPECT_EQ(decoded->elements.capacity(), configuration.elements.size());
    }
}
