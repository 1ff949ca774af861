// Golden encodings: field order, omission of defaults, presence, oneofs, maps, negative numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "proto/all_messages.hpp"
#include "bytes.hpp"
#include "vob/proto/codec.hpp"

namespace {

using namespace vob::proto;
using namespace vob::proto::data_room;
using vob::proto::testkit::B;
using vob::proto::testkit::show;

// One case for the fixture: a name for printing, an encode deferred in a std::function, and the
// exact bytes it must produce. Because the encode only runs when the test body calls it, any
// EXPECT inside the lambda is reported against the case that ran it.
struct Golden {
    const char* name;
    std::function<std::string()> encode;
    std::string expected;
};

// gtest finds this printer by argument-dependent lookup and uses it when it names a parameter in
// failure output, so a failing case shows its name rather than the raw bytes of the struct.
void PrintTo(const Golden& golden, std::ostream* os) { *os << golden.name; }

// Parameterised fixture with no state of its own; each INSTANTIATE_TEST_SUITE_P below feeds it one
// list of cases.
class EncodeGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(EncodeGolden, WritesExactBytes) {
    const Golden& golden = GetParam();
    // Both sides go through show before they are compared, so a mismatch is printed in show's form
    // on either side.
    EXPECT_EQ(show(golden.encode()), show(golden.expected));
}

// Wraps an unframed encode. The lambda keeps its own copy of the message, and on each run it also
// checks that message_size, computed without writing, equals the number of bytes actually written.
template <class T>
std::function<std::string()> plain(T message) {
    return [message] {
        const std::string out = encode_message(message);
        EXPECT_EQ(message_size(message), out.size());
        return out;
    };
}

// Wraps the length-prefixed encode. Unlike plain it checks no size, so its expected bytes begin
// with the body length, e.g. B({0}) for an empty DataRoom.
template <class T>
std::function<std::string()> prefixed(T message) {
    return [message] { return encode_length_prefixed(message); };
}

// Airlock is field 6 (key 50) and rate limiting is field 5 (key 42), yet the expected bytes put
// 50, 2, 8, 1 ahead of 42, 2, 10, 0. This pins the order in which these two fields are written.
const ComputeNode airlock_with_rate_limit{
    .node_name = "a",
    .node = ComputeNodeAirlock{.quota_bytes = 1},
    .rate_limiting = RateLimitingConfig{.method = WindowRateLimitingConfig{}},
};

// Each key is the field number times 8 plus the wire type: 10 is field 1 length-delimited, 34
// field 4, 42 field 5, 8 field 1 varint. Defaults are left out, so an empty room encodes to
// nothing. A present sub-message is still written as its key and a zero length, e.g. 42, 0 for an
// empty initial_configuration or 34, 0 for protocol version 0. An unset Permission kept in a list
// is still written as 18, 0.
INSTANTIATE_TEST_SUITE_P(
    DataRoomMessages, EncodeGolden,
    ::testing::Values(
        Golden{"default room is empty", plain(DataRoom{}), ""},
        Golden{"default room framed is one zero byte", prefixed(DataRoom{}), B({0})},
        Golden{"id and static policy",
               plain(DataRoom{.id = "r", .governance_protocol = GovernanceProtocol{.policy = StaticDataRoomPolicy{}}}),
               B({10, 1, 114, 34, 2, 10, 0})},
        Golden{"present empty configuration", plain(DataRoom{.initial_configuration = DataRoomConfiguration{}}), B({42, 0})},
        Golden{"protocol version 0 still written", plain(ComputeNodeBranch{.protocol = ComputeNodeProtocol{}}), B({34, 0})},
        Golden{"airlock before rate limiting", plain(airlock_with_rate_limit), B({10, 1, 97, 50, 2, 8, 1, 42, 2, 10, 0})},
        Golden{"leaf not required is key and zero", plain(ComputeNode{.node = ComputeNodeLeaf{}}), B({18, 0})},
        Golden{"leaf required", plain(ComputeNode{.node = ComputeNodeLeaf{.is_required = true}}), B({18, 2, 8, 1})},
        Golden{"parameter", plain(ComputeNode{.node = ComputeNodeParameter{.is_required = true}}), B({34, 2, 8, 1})},
        Golden{"branch in field order",
               plain(ComputeNodeBranch{.config = B({0}),
                                       .dependencies = {"x", ""},
                                       .output_format = ComputeNodeOutputFormat::Zip,
                                       .protocol = ComputeNodeProtocol{.version = 2},
                                       .attestation_specification_id = "s"}),
               B({10, 1, 0, 18, 1, 120, 18, 0, 24, 1, 34, 2, 8, 2, 42, 1, 115})},
        Golden{"unset permission kept in list", plain(UserPermission{.permissions = {Permission{}}}), B({18, 0})},
        Golden{"permission with node id",
               plain(Permission{.permission = RetrieveComputeResultPermission{.compute_node_id = "n"}}),
               B({98, 3, 10, 1, 110})},
        Golden{"empty permission kind", plain(Permission{.permission = ReadAuxiliaryStatePermission{}}), B({114, 0})},
        Golden{"authentication method keeps present empty policies",
               plain(AuthenticationMethod{.qj_pki = PkiPolicy{}, .dcr_secret = DcrSecretPolicy{.dcr_secret_id = B({1})}}),
               B({18, 0, 26, 3, 10, 1, 1})},
        Golden{"empty attestation element",
               plain(ConfigurationElement{.id = "a", .element = attestation::AttestationSpecification{}}),
               B({10, 1, 97, 26, 0})}));

// Modifications are field 5 of the commit. In "delete" the entry body 26, 3 is the delete case
// under field 3, holding id "n" as 10, 1, 110. An add case with no element is 10, 0, and one
// holding an empty element nests a further 10, 0. A modification with no case set stays in the
// list as 42, 0.
INSTANTIATE_TEST_SUITE_P(
    CommitMessages, EncodeGolden,
    ::testing::Values(
        Golden{"empty commit", plain(ConfigurationCommit{}), ""},
        Golden{"empty commit framed", prefixed(ConfigurationCommit{}), B({0})},
        Golden{"delete",
               plain(ConfigurationCommit{.modifications = {ConfigurationModification{.modification = DeleteModification{.id = "n"}}}}),
               B({42, 5, 26, 3, 10, 1, 110})},
        Golden{"add without element",
               plain(ConfigurationCommit{.modifications = {ConfigurationModification{.modification = AddModification{}}}}),
               B({42, 2, 10, 0})},
        Golden{"add with empty element",
               plain(ConfigurationCommit{
                   .modifications = {ConfigurationModification{.modification = AddModification{.element = ConfigurationElement{}}}}}),
               B({42, 4, 10, 2, 10, 0})},
        Golden{"unset modification", plain(ConfigurationCommit{.modifications = {ConfigurationModification{}}}), B({42, 0})},
        Golden{"fields in order",
               plain(ConfigurationCommit{.id = "i", .name = "n", .data_room_id = B({1}), .data_room_history_pin = B({2})}),
               B({10, 1, 105, 18, 1, 110, 26, 1, 1, 34, 1, 2})}));

// An unset specification writes nothing. The mrsigner case traces 300 as a varint after key 56
// (field 7, varint): the low seven bits are 44, which with the continuation bit gives 172, and 300
// >> 7 = 2. In the SNP list the empty chip id is kept as 34, 0.
INSTANTIATE_TEST_SUITE_P(
    AttestationMessages, EncodeGolden,
    ::testing::Values(
        Golden{"unset specification", plain(attestation::AttestationSpecification{}), ""},
        Golden{"epid accepting debug",
               plain(attestation::AttestationSpecification{
                   .attestation_specification = attestation::AttestationSpecificationIntelEpid{.accept_debug = true}}),
               B({10, 2, 24, 1})},
        Golden{"snp chip ids with an empty one",
               plain(attestation::AttestationSpecificationAmdSnp{.authorized_chip_ids = {B({7}), ""}}),
               B({34, 1, 7, 34, 0})},
        Golden{"mrsigner product id", plain(attestation::AttestationSpecificationIntelDcapMrsigner{.isvprodid = 300}),
               B({56, 172, 2})}));

// In lookalike metadata, 2, 32, 3 is prefix length 2, then key 32 (field 4, varint) and value 3.
// The expected map bytes put "a" before "b" although "b" is listed first. Each entry is a nested
// message whose empty key or value is left out: ("", "v") becomes 42, 3, 18, 1, 118, with only
// value field 2. The create request writes all three of its fields even though each is empty.
INSTANTIATE_TEST_SUITE_P(
    DriverMessages, EncodeGolden,
    ::testing::Values(
        Golden{"lookalike metadata", prefixed(gcg::DataRoomMetadata{.data_room_kind = 3}), B({2, 32, 3})},
        Golden{"media insights metadata",
               prefixed(gcg::DataRoomMetadata{.show_organization_logo = true, .require_password = true, .data_room_kind = 4}),
               B({6, 16, 1, 24, 1, 32, 4})},
        Golden{"map entries by key, empty value left out",
               plain(gcg::ExecuteComputeRequest{.parameters = {{"b", "2"}, {"a", ""}}}),
               B({42, 3, 10, 1, 97, 42, 6, 10, 1, 98, 18, 1, 50})},
        Golden{"map entry with empty key", plain(gcg::ExecuteComputeRequest{.parameters = {{"", "v"}}}),
               B({42, 3, 18, 1, 118})},
        Golden{"one empty node name, no scope", plain(gcg::ExecuteComputeRequest{.compute_node_ids = {""}}), B({18, 0})},
        Golden{"present empty user auth", plain(gcg::GcgRequest{.user_auth = gcg::UserAuth{}}), B({10, 0})},
        Golden{"create request writes all three fields",
               plain(gcg::GcgRequest{.gcg_request = gcg::CreateDataRoomRequest{.data_room = DataRoom{},
                                                                                .high_level_representation = "",
                                                                                .data_room_metadata = ""}}),
               B({18, 6, 10, 0, 18, 0, 26, 0})},
        Golden{"execute request member",
               plain(gcg::GcgRequest{.gcg_request = gcg::ExecuteComputeRequest{.scope_id = B({5})}}),
               B({90, 3, 34, 1, 5})},
        Golden{"endorsement with empty certificate",
               plain(gcg::UserAuth{.enclave_endorsements =
                                       identity_endorsement::EnclaveEndorsements{.dcr_secret = identity_endorsement::EnclaveEndorsement{}}}),
               B({18, 2, 26, 0})},
        Golden{"optional fields written when empty",
               plain(gcg::DataRoomValidationError{.permission_index = 0, .compute_node_id = ""}), B({16, 0, 26, 0})}));

// Floats use wire type 5 with four little-endian bytes: key 0x3D is field 7, and 1.0f is 00 00 80
// 3F. Epsilon 0 and -0 are both left out, but NaN (00 00 C0 7F) is written, so -0 counts as the
// default and NaN does not. Negative int32 and int64 values are sign-extended to 64 bits and take
// ten varint bytes, the same as the largest uint64. Present but empty messages, such as privacy
// settings or credentials, are key and zero.
INSTANTIATE_TEST_SUITE_P(
    WorkerMessages, EncodeGolden,
    ::testing::Values(
        Golden{"minimum memory 0", plain(compute_container::StaticImage{.minimum_container_memory_size = 0}), B({0x30, 0x00})},
        Golden{"cache ratio 1.0",
               plain(compute_container::StaticImage{.extra_chunk_cache_size_to_available_memory_ratio = 1.0f}),
               B({0x3D, 0x00, 0x00, 0x80, 0x3F})},
        Golden{"image in field order",
               plain(compute_container::StaticImage{.command = {"p", ""},
                                                    .mount_points = {compute_container::MountPoint{}},
                                                    .output_path = "/o",
                                                    .enable_logs_on_error = true,
                                                    .enable_logs_on_success = true}),
               B({10, 1, 112, 10, 0, 18, 0, 26, 2, 47, 111, 32, 1, 40, 1})},
        Golden{"static content",
               prefixed(static_content::StaticContentConfiguration{.configuration = static_content::StaticContent{.content = "ab"}}),
               B({0x06, 0x12, 0x04, 0x0A, 0x02, 0x61, 0x62})},
        Golden{"empty static content",
               prefixed(static_content::StaticContentConfiguration{.configuration = static_content::StaticContent{}}),
               B({0x02, 0x12, 0x00})},
        Golden{"unset container configuration", prefixed(compute_container::ContainerWorkerConfiguration{}), B({0})},
        Golden{"epsilon 0 left out", plain(synth_data::SynthDataWorkerConfiguration{.epsilon = 0.0f}), ""},
        Golden{"epsilon -0 left out", plain(synth_data::SynthDataWorkerConfiguration{.epsilon = -0.0f}), ""},
        Golden{"epsilon NaN written",
               plain(synth_data::SynthDataWorkerConfiguration{.epsilon = std::numeric_limits<float>::quiet_NaN()}),
               B({0x1D, 0x00, 0x00, 0xC0, 0x7F})},
        Golden{"column with defaults",
               plain(synth_data::Column{.format = synth_data::SynthColumnFormat{}, .mask = synth_data::SynthColumnMask{}}),
               B({0x12, 0x00, 0x1A, 0x00})},
        Golden{"negative int32 takes ten bytes", plain(synth_data::SynthColumnMask{.mask_type = -1}),
               B({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        Golden{"most negative int32", plain(synth_data::Column{.index = std::numeric_limits<std::int32_t>::min()}),
               B({0x08, 0x80, 0x80, 0x80, 0x80, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        Golden{"negative int64 takes ten bytes", plain(compute_sql::PrivacySettings{.min_aggregation_group_size = -2}),
               B({0x08, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        Golden{"largest uint64", plain(gcg::GetResultsSizeResponse{.size_bytes = std::numeric_limits<std::uint64_t>::max()}),
               B({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        Golden{"sql statement",
               prefixed(compute_sql::SqlWorkerConfiguration{
                   .configuration = compute_sql::ComputationConfiguration{.sql_statement = "SELECT 1"}}),
               B({0x0C, 0x12, 0x0A, 0x0A, 0x08, 'S', 'E', 'L', 'E', 'C', 'T', ' ', '1'})},
        Golden{"privacy settings of size 0", plain(compute_sql::ComputationConfiguration{.privacy_settings = compute_sql::PrivacySettings{}}),
               B({0x12, 0x00})},
        Golden{"s3 provider 1, empty region",
               plain(compute_s3_sink::S3SinkWorkerConfiguration{.endpoint = "e", .s3_provider = compute_s3_sink::S3Provider::Gcs}),
               B({0x0A, 0x01, 'e', 0x28, 0x01})},
        Golden{"s3 zip of all files",
               plain(compute_s3_sink::S3Object{.dependency = "d",
                                               .format = compute_s3_sink::S3ZipFormat{.selection = compute_s3_sink::S3AllFiles{}}}),
               B({0x0A, 0x01, 'd', 0x12, 0x02, 0x12, 0x00})},
        Golden{"predefined credentials of kind 0",
               plain(compute_s3_sink::S3SinkWorkerConfiguration{.credentials = compute_s3_sink::PredefinedCredentials{}}),
               B({0x3A, 0x00})},
        Golden{"sink input raw", plain(dataset_sink::SinkInput{.dependency = "d", .file = dataset_sink::RawFile{}}),
               B({0x0A, 0x01, 'd', 0x1A, 0x00})},
        Golden{"sink input zip of all",
               plain(dataset_sink::SinkInput{.file = dataset_sink::SinkInputZip{.selection = dataset_sink::AllFiles{}}}),
               B({0x22, 0x02, 0x0A, 0x00})},
        Golden{"empty dataset import id", plain(dataset_sink::DatasetSinkWorkerConfiguration{.dataset_import_id = ""}),
               B({0x1A, 0x00})},
        Golden{"present empty rename",
               plain(dataset_sink::FileSelection{.files = {dataset_sink::SingleFile{.name = "x", .rename = ""}}}),
               B({0x0A, 0x05, 0x0A, 0x01, 'x', 0x12, 0x00})},
        Golden{"data source always writes its source",
               plain(data_source_s3::DataSourceS3WorkerConfiguration{.source = data_source_s3::S3Source{}}), B({0x0A, 0x00})},
        Golden{"azure import",
               plain(azure_blob_storage::AzureBlobStorageWorkerConfiguration{.credentials_dependency = "c",
                                                                             .action = azure_blob_storage::AzureDownload{}}),
               B({0x0A, 0x01, 'c', 0x12, 0x00})},
        Golden{"azure raw export",
               plain(azure_blob_storage::AzureBlobStorageWorkerConfiguration{
                   .credentials_dependency = "c",
                   .action = azure_blob_storage::AzureUpload{
                       .blob = azure_blob_storage::AzureBlob{.dependency = "d", .format = azure_blob_storage::AzureRawFormat{}}}}),
               B({0x0A, 0x01, 'c', 0x1A, 0x07, 0x0A, 0x05, 0x0A, 0x01, 'd', 0x1A, 0x00})}));

// Field numbers from 16 on take keys of two bytes, written from the table as constants.
INSTANTIATE_TEST_SUITE_P(
    TwoByteKeys, EncodeGolden,
    ::testing::Values(Golden{"case 18 of a response",
                             plain(gcg::GcgResponse{.gcg_response = gcg::GcgResponse::Response(std::in_place_index<18>)}),
                             B({0x92, 0x01, 0x00})},
                      Golden{"case 101 of a response",
                             plain(gcg::GcgResponse{.gcg_response = gcg::GcgResponse::Response(std::in_place_index<24>)}),
                             B({0xAA, 0x06, 0x00})}));

// Texts of every length up to past the sizes copied without memcpy, each byte distinct from its
// neighbours, so that a copy that misplaces, drops or overlaps a piece shows: the bytes written
// are the text, and nothing is written after it.
TEST(EncodeTexts, EveryLengthIsCopiedExactly) {
    // Lengths run from 0 to 140. At each length the text is checked twice: inside a whole encoded
    // message, and through write_bytes on its own.
    for (std::size_t n = 0; n <= 140; ++n) {
        std::string text(n, '\0');
        // Characters cycle through 90 values from '!' to 'z', so neighbours always differ,
        // including at the wrap from 'z' back to '!'.
        for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('!' + i % 90);
        const std::string encoded = encode_message(DeleteModification{.id = text});
        // An empty id is a default and is left out entirely. Otherwise key 0x0A (field 1,
        // length-delimited) comes before the text behind its length.
        const std::string expected = n == 0 ? "" : "\x0a" + vob::proto::testkit::framed(text);
        EXPECT_EQ(encoded, expected) << n;
        // Eight '#' guard bytes after the n-byte target catch any write past its end.
        std::string buffer(n + 8, '#');
        // write_bytes returns the position just past what it wrote, which must be exactly n bytes
        // in.
        EXPECT_EQ(write_bytes(buffer.data(), text.data(), n), buffer.data() + n) << n;
        EXPECT_EQ(buffer, text + std::string(8, '#')) << n;
    }
}

// Lengths whose varints change size; the size is computed without encoding.
TEST(EncodeSizes, LengthVarintsAtTheirBoundaries) {
    // Each pair straddles a change of varint width: 127 fits one byte and 128 needs two, 16383 to
    // 16384 goes from two bytes to three, and 2097151 to 2097152 from three to four.
    for (const std::size_t n : {0u, 1u, 127u, 128u, 16383u, 16384u, 2097151u, 2097152u}) {
        // The id is nested three deep (element, configuration, room), so each enclosing length
        // also crosses a width boundary near these sizes.
        const DataRoom room{.initial_configuration = DataRoomConfiguration{
                                .elements = {ConfigurationElement{.id = std::string(n, 'x')}}}};
        const std::string plain = encode_message(room);
        EXPECT_EQ(message_size(room), plain.size()) << n;
        using vob::proto::testkit::framed;
        // With n = 0 the id is left out, yet the element stays in the list and encodes as key and
        // zero length.
        const std::string element = n == 0 ? "" : "\x0a" + framed(std::string(n, 'x'));
        const std::string configuration = "\x0a" + framed(element);
        // 0x2A is the room's key for field 5, the initial configuration.
        EXPECT_EQ(plain, "\x2a" + framed(configuration)) << n;
        // The length-prefixed form must be the plain bytes behind their own length.
        EXPECT_EQ(encode_length_prefixed(room), vob::proto::testkit::framed(plain)) << n;
    }
}

// The writer takes each length from the body it has just written, the buffer from the sizing walk:
// texts of every length around the widths' boundaries take the length of each message enclosing
// them (an element, its configuration, the room, the room's prefix) across a boundary in turn, and
// each is written as wide as it was sized.
TEST(EncodeSizes, EnclosingLengthsAcrossTheirBoundaries) {
    using vob::proto::testkit::framed;
    // The first range covers the 127/128 boundary of each enclosing length, the second the
    // 16383/16384 one. For example, for n ≥ 1 the element body is n + 2 bytes, so it needs a
    // two-byte length from n = 126. The configuration body is n + 10 bytes, so it crosses at n =
    // 118.
    for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0, 140}, {16350, 16390}}) {
        for (std::size_t n = from; n < to; ++n) {
            const DataRoom room{.initial_configuration = DataRoomConfiguration{
                                    .elements = {ConfigurationElement{.id = std::string(n, 'x')},
                                                 ConfigurationElement{.element = ComputeNode{.node = ComputeNodeLeaf{}}}}}};
            const std::string element = n == 0 ? "" : "\x0a" + framed(std::string(n, 'x'));
            // The second element is a fixed six bytes, 0x0A, 4, then 0x12 (ComputeNode, field 2)
            // around 0x12, 0 (an empty leaf). A length written at the wrong width would shift
            // these bytes.
            const std::string configuration = "\x0a" + framed(element) + "\x0a" + framed("\x12" + framed("\x12" + framed("")));
            const std::string plain = "\x2a" + framed(configuration);
            EXPECT_EQ(encode_message(room), plain) << n;
            EXPECT_EQ(message_size(room), plain.size()) << n;
            EXPECT_EQ(encode_length_prefixed(room), framed(plain)) << n;
        }
    }
}

// Every varint width from 1 to 10 bytes, at both ends: the size computed ahead of writing is the
// size written.
TEST(EncodeSizes, VarintSizeMatchesTheVarintWritten) {
    // Both extremes go first: 0 takes one byte and the largest value takes ten.
    std::vector<std::uint64_t> values{0, std::numeric_limits<std::uint64_t>::max()};
    // For each boundary at 7, 14, …, 63 bits, 2^bits − 1 is the largest value of one width and
    // 2^bits the smallest of the next. For example, 127 takes one byte and 128 takes two.
    for (int bits = 7; bits < 64; bits += 7) {
        values.push_back((std::uint64_t{1} << bits) - 1);
        values.push_back(std::uint64_t{1} << bits);
    }
    for (const std::uint64_t value : values) {
        // Ten bytes hold any 64-bit varint, so the buffer is large enough for every value here.
        char buffer[10];
        const std::size_t written = static_cast<std::size_t>(write_varint(buffer, value) - buffer);
        EXPECT_EQ(varint_size(value), written) << value;
    }
}

// A configuration element of one of several shapes, chosen by `i`: boxed cases set and empty,
// nodes that nest further messages and ones that do not, bodies whose lengths need one, two or
// three bytes.
ConfigurationElement element_of_shape(std::size_t i) {
    const std::string id = "element_" + std::to_string(i);
    // Seven shapes cycle with i. Callers pick index ranges to reach particular shapes and sizes.
    switch (i % 7) {
        case 0: {
            // None to 40 dependencies (more than the writer fetches ahead), the second one empty.
            std::vector<std::string> dependencies;
            // Over successive multiples of 7 the count i / 7 % 41 runs from 0 to 40. Each
            // dependency after the empty second one is five bytes longer than the one before.
            for (std::size_t j = 0; j < i / 7 % 41; ++j) dependencies.push_back(j == 1 ? "" : id + std::string(j * 5, 'd'));
            return {.id = id,
                    .element = ComputeNode{.node_name = id,
                                           .node = ComputeNodeBranch{.config = std::string(i % 300, 'c'),
                                                                     .dependencies = std::move(dependencies),
                                                                     .protocol = ComputeNodeProtocol{.version = 1},
                                                                     .attestation_specification_id = "driver"}}};
        }
        // The leaf is required only for even i, so odd i gives a leaf with an empty body.
        case 1: return {.id = id, .element = ComputeNode{.node_name = id, .node = ComputeNodeLeaf{.is_required = i % 2 == 0}}};
        // The node is present, but its node case is unset.
        case 2: return {.id = id, .element = ComputeNode{}};
        // Only the id is set; the element's oneof is unset.
        case 3: return {.id = id};
        case 4: {
            UserPermission user{.email = id};
            // Adds 2 × (i % 5) permissions, alternating an execute case that carries a node id
            // with an empty retrieve case.
            for (std::size_t j = 0; j < i % 5; ++j) {
                user.permissions.push_back(Permission{.permission = ExecuteComputePermission{.compute_node_id = id}});
                user.permissions.push_back(Permission{.permission = RetrieveDataRoomPermission{}});
            }
            return {.id = id, .element = std::move(user)};
        }
        case 5:
            return {.id = id,
                    .element = ComputeNode{.node_name = id,
                                           .node = ComputeNodeBranch{.config = std::string(i < 100 ? 20000 + i : 130, 'x')},
                                           .rate_limiting = RateLimitingConfig{.method = WindowRateLimitingConfig{}}}};
        // Covers i % 7 == 6. The quota is i itself, so its varint grows to two bytes once i passes
        // 127.
        default: return {.id = id, .element = ComputeNode{.node = ComputeNodeAirlock{.quota_bytes = i}}};
    }
}

// Lists long enough for the sizes of their nested messages to fill several blocks, and for the
// walks to prefetch far ahead of the element they write, encode as the concatenation of their
// elements encoded alone.
TEST(EncodeLists, LongListsEncodeAsTheirElementsOneByOne) {
    // Counts run from a single element up to 20000.
    for (const std::size_t count : {1u, 5u, 40u, 20000u}) {
        SCOPED_TRACE(count);
        DataRoomConfiguration configuration;
        UserPermission user{.email = "u"};
        std::string elements;
        // Starts with the email alone. The expected list bytes are then appended one permission at
        // a time after it, each encoded as a message holding only that permission.
        std::string permissions = encode_message(UserPermission{.email = "u"});
        for (std::size_t i = 0; i < count; ++i) {
            configuration.elements.push_back(element_of_shape(i));
            elements += encode_message(DataRoomConfiguration{.elements = {element_of_shape(i)}});
            // Every third permission has no case set and must still be written as an empty
            // element. The others carry node ids of i % 200 bytes, which cross the two-byte length
            // boundary at 128.
            const Permission permission = i % 3 == 0 ? Permission{} : Permission{.permission = ExecuteComputePermission{
                                                                                   .compute_node_id = std::string(i % 200, 'n')}};
            user.permissions.push_back(permission);
            permissions += encode_message(UserPermission{.permissions = {permission}});
        }
        // A repeated field must encode as the concatenation of one-element messages, since each
        // element is written under its own key and length.
        EXPECT_EQ(encode_message(configuration), elements);
        EXPECT_EQ(message_size(configuration), elements.size());
        EXPECT_EQ(encode_message(user), permissions);
        const DataRoom room{.id = "r", .initial_configuration = std::move(configuration)};
        // The room's body is its id (0x0A, 0x01, 'r') followed by the configuration under key
        // 0x2A, all behind the room's own length.
        EXPECT_EQ(encode_length_prefixed(room), vob::proto::testkit::framed("\x0a\x01r\x2a" + vob::proto::testkit::framed(elements)));
    }
}

// The one-walk encoder writes into blocks that start where the last one filled up. With first
// blocks of every size from one byte on (each next one twice as large), a block ends at every
// place of these messages in turn: inside a text, between a text and its length, inside a length
// of one, two or three bytes, between a nested body and its length or key. The bytes are those
// of the two-walk encoder, with and without the prefix.
template <class T>
void expect_chained_as_sized(const T& message, const std::vector<std::size_t>& first_blocks) {
    using vob::proto::detail::encode_chained;
    using vob::proto::detail::encode_sized;
    // The two-walk results serve as the reference for both the unframed and the length-prefixed
    // output.
    const std::string plain = encode_sized<false>(message);
    const std::string prefixed = encode_sized<true>(message);
    // ASSERT stops the helper at the first block size that disagrees, so a single fault does not
    // flood the output with every later size.
    for (const std::size_t first : first_blocks) {
        ASSERT_EQ(encode_chained<false>(message, first), plain) << first;
        ASSERT_EQ(encode_chained<true>(message, first), prefixed) << first;
    }
}

TEST(EncodeChained, BlocksEndingAnywhereLeaveTheBytesAsSized) {
    std::vector<std::size_t> small_blocks;
    // First block sizes 1 to 160 move the first block's end one byte at a time through the start
    // of each message.
    for (std::size_t first = 1; first <= 160; ++first) small_blocks.push_back(first);
    // Texts whose lengths, and the lengths of the messages around them, take one, two or three
    // bytes; blocks that end within a few bytes of the text's end, at either side of its length.
    for (const std::size_t n : {0u, 1u, 110u, 126u, 127u, 128u, 129u, 16370u, 16383u, 16384u, 16385u}) {
        SCOPED_TRACE(n);
        const DataRoom room{.id = "r",
                            .initial_configuration = DataRoomConfiguration{
                                .elements = {ConfigurationElement{.id = std::string(n, 'x')},
                                             ConfigurationElement{.element = ComputeNode{.node = ComputeNodeLeaf{}}}}}};
        std::vector<std::size_t> firsts = small_blocks;
        // Adding first sizes n to n + 23 moves the block's end through the last bytes of the
        // n-byte text and the lengths and keys around it.
        for (std::size_t first = n; first < n + 24; ++first) firsts.push_back(first);
        expect_chained_as_sized(room, firsts);
    }
    // Every kind of field: lists of shapes with boxes set and empty, maps, scalars, a float.
    DataRoomConfiguration configuration;
    // With 120 elements each of the seven shapes appears about 17 times, including shape 5 with
    // configs of more than 20000 bytes.
    for (std::size_t i = 0; i < 120; ++i) configuration.elements.push_back(element_of_shape(i));
    // First sizes run from one byte to 65536, so the larger ones end a block inside the long
    // configs.
    expect_chained_as_sized(configuration, {1, 7, 64, 1000, 20011, 65536});
    // Map entries with an empty key, an empty value and a 200-byte value, plus a 130-byte node id
    // that needs a two-byte length.
    expect_chained_as_sized(gcg::ExecuteComputeRequest{.data_room_id = "room",
                                                       .compute_node_ids = {"a", "", std::string(130, 'b')},
                                                       .parameters = {{"", "v"}, {"k", ""}, {"key", std::string(200, 'p')}}},
                            small_blocks);
    // The 2^40 memory size takes a six-byte varint, and 0.5f goes through the four-byte float
    // path.
    expect_chained_as_sized(
        compute_container::ContainerWorkerConfiguration{
            .configuration = compute_container::StaticImage{.command = {"python3"},
                                                            .mount_points = {{.path = "p", .dependency = "d"}},
                                                            .enable_logs_on_error = true,
                                                            .minimum_container_memory_size = 1ULL << 40,
                                                            .extra_chunk_cache_size_to_available_memory_ratio = 0.5f}},
        small_blocks);
}

// The entry points write a message of many short list elements in one walk and others in two
// (few elements, or long ones as the first elements of its lists show); either way the bytes are
// the same, on both sides of where the choice changes.
TEST(EncodeChained, EntryPointsWriteTheSameBytesEitherWay) {
    using vob::proto::detail::chained_element_bytes;
    using vob::proto::detail::chained_elements;
    using vob::proto::detail::encodes_in_one_walk;
    struct Case {
        std::size_t count;
        std::size_t id_size;  // of the first 16 elements, each a key and a length of two bytes more
        bool one_walk;
    };
    // The first two cases differ only in count, one element below chained_elements and exactly at
    // it. The last two differ by one byte of id length, and the expected choice flips from one
    // walk to two.
    for (const Case& c : {Case{chained_elements - 1, 20, false}, Case{chained_elements, 20, true},
                          Case{chained_elements, chained_element_bytes - 3, true},
                          Case{chained_elements, chained_element_bytes - 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.count << " elements, ids of " << c.id_size);
        DataRoom room{.id = "r", .initial_configuration = DataRoomConfiguration{}};
        for (std::size_t i = 0; i < c.count; ++i) {
            // The first 16 elements carry the chosen id size. The rest come only from shapes 1 to
            // 4, since i % 5 == 0 maps to shape 1.
            room.initial_configuration->elements.push_back(
                i < 16 ? ConfigurationElement{.id = std::string(c.id_size, 'i')} : element_of_shape(i % 5 == 0 ? 1 : i % 5));
        }
        // After the chosen path is checked, encode_message must match the two-walk encoder and
        // encode_length_prefixed must match the one-walk encoder called without a first block
        // size, whichever path was taken.
        EXPECT_EQ(encodes_in_one_walk(room), c.one_walk);
        EXPECT_EQ(encode_message(room), vob::proto::detail::encode_sized<false>(room));
        EXPECT_EQ(encode_length_prefixed(room), vob::proto::detail::encode_chained<true>(room));
    }
}

// The key of length-delimited field `number` followed by an empty body.
std::string empty_case(std::uint32_t number) {
    using vob::proto::testkit::framed;
    std::string key;
    // Builds the key as a varint by hand, separately from the writer, with wire type 2 in the low
    // three bits. For example, 101 gives 810, written as 0xAA then 0x06.
    for (std::uint64_t v = (std::uint64_t{number} << 3) | 2; ; v >>= 7) {
        // A value under 0x80 is the last byte and goes out without the continuation bit.
        if (v < 0x80) {
            key += static_cast<char>(v);
            break;
        }
        key += static_cast<char>((v & 0x7f) | 0x80);
    }
    // An empty body is just a zero length after the key.
    return key + framed("");
}

// Sets every case of the oneof `member` of an O in turn, to its default value, and checks the
// encoding against the key of that case and an empty body. A boxed case is set both as an empty
// box and as a box holding the default message: the two are the same message.
template <class O, class V>
void expect_every_case_written_empty(V O::*member, const std::vector<std::uint32_t>& numbers) {
    // Alternative 0 of the variant is the unset state, so there must be exactly one field number
    // for each remaining alternative. On a mismatch the ASSERT returns before numbers[I] could be
    // read out of range.
    ASSERT_EQ(numbers.size() + 1, std::variant_size_v<V>);
    // An immediately called template lambda folds over I, so each alternative I + 1 is checked
    // with its own compile-time type.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                SCOPED_TRACE(numbers[I]);
                using Held = std::variant_alternative_t<I + 1, V>;
                std::vector<O> messages(1);
                (messages[0].*member).template emplace<I + 1>();
                // For a boxed alternative the first message holds the box as emplace<I + 1>()
                // leaves it, and the second holds one built from a default value; both must encode
                // the same way. An ASSERT inside this inner lambda returns only from it, so the
                // remaining alternatives still run.
                if constexpr (vob::proto::detail::is_box<Held>::value) {
                    ASSERT_EQ((messages[0].*member).index(), I + 1);
                    messages.emplace_back();
                    (messages[1].*member).template emplace<I + 1>(typename Held::value_type{});
                }
                // Each message must be that case's key with a zero length, and the sizing walk
                // must agree with the bytes written.
                for (const O& message : messages) {
                    const std::string out = encode_message(message);
                    EXPECT_EQ(show(out), show(empty_case(numbers[I])));
                    EXPECT_EQ(message_size(message), out.size());
                }
            }(),
            ...);
    }(std::make_index_sequence<std::variant_size_v<V> - 1>{});
}

// Oneofs of few cases (compared in turn) and of many (an indexed jump), boxed and inline cases.
TEST(EncodeOneofs, EveryCaseIsWrittenUnderItsOwnNumber) {
    // ConfigurationElement's cases are fields 2 to 5. ComputeNode skips 5, which is rate_limiting
    // outside the oneof, so its last case is 6.
    expect_every_case_written_empty(&ConfigurationElement::element, {2, 3, 4, 5});
    expect_every_case_written_empty(&ComputeNode::node, {2, 3, 4, 6});
    // Permission has fourteen cases, numbered 1 to 14.
    expect_every_case_written_empty(&Permission::permission, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    // GcgResponse's 24 cases run from 1 to 23 and then jump to 101, whose key needs two bytes
    // (0xAA, 0x06). Alternative 24 is that last case.
    expect_every_case_written_empty(&gcg::GcgResponse::gcg_response,
                                    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 101});
}

// Empty boxes of messages that nest others take no size in the sizing walk, full ones do: lists
// mixing the two, with lengths of one and two bytes around them, encode as their elements one by
// one, and the case held after an empty box is written with its own size.
TEST(EncodeOneofs, EmptyBoxesAmongFullOnesKeepTheSizesInStep) {
    ConfigurationElement empty_node{.id = "e"};
    // Alternative 1 of element is the ComputeNode case (field 2), left as an empty box. The last
    // check shows it still encodes as 18, 0.
    empty_node.element.emplace<1>();
    ConfigurationElement empty_user{.id = "u"};
    // Alternative 3 of element is the user case, field 4.
    empty_user.element.emplace<3>();
    ComputeNode empty_branch{.node_name = "b"};
    // Alternative 2 of node is the branch case, field 3, written as 26, 0.
    empty_branch.node.emplace<2>();
    UserPermission user{.email = "p"};
    // Cycles through four kinds: case 1 empty, an execute case with a node id of i × 5 bytes (past
    // 128 from i = 29), case 12 empty, and no case set.
    for (std::size_t i = 0; i < 40; ++i) {
        Permission permission;
        if (i % 4 == 0) permission.permission.emplace<1>();
        if (i % 4 == 1) permission.permission = ExecuteComputePermission{.compute_node_id = std::string(i * 5, 'n')};
        if (i % 4 == 2) permission.permission.emplace<12>();
        user.permissions.push_back(permission);
    }
    // Seven shapes mix empty boxes with full ones whose bodies need one length byte, two (the
    // 200-byte config) or three (the 20000-byte config).
    const std::vector<ConfigurationElement> shapes{
        empty_node,
        {.id = "full", .element = ComputeNode{.node_name = "n", .node = ComputeNodeBranch{.config = std::string(200, 'c'),
                                                                                         .protocol = ComputeNodeProtocol{}}}},
        empty_user,
        {.id = "branch", .element = empty_branch},
        {.id = "user", .element = user},
        empty_node,
        {.id = "large", .element = ComputeNode{.node = ComputeNodeBranch{.config = std::string(20000, 'x')}}},
    };
    DataRoomConfiguration configuration;
    std::string expected;
    // Two hundred elements cycle through the seven shapes about 28 times, so an empty box follows
    // each kind of full one.
    for (std::size_t i = 0; i < 200; ++i) {
        configuration.elements.push_back(shapes[i % shapes.size()]);
        expected += encode_message(DataRoomConfiguration{.elements = {shapes[i % shapes.size()]}});
    }
    EXPECT_EQ(encode_message(configuration), expected);
    EXPECT_EQ(message_size(configuration), expected.size());
    // An empty box is still written, as its key and a zero length after the id.
    EXPECT_EQ(show(encode_message(empty_node)), show(B({10, 1, 'e', 18, 0})));
    EXPECT_EQ(show(encode_message(empty_branch)), show(B({10, 1, 'b', 26, 0})));
}

TEST(EncodeEntryPoints, AreLengthDelimited) {
    // Each entry point puts a length before the body. Here the body 10, 1, 114 (id "r") is three
    // bytes, hence the prefix 3.
    const DataRoom room{.id = "r"};
    EXPECT_EQ(encode_data_room(room), B({3, 10, 1, 114}));
    const ConfigurationCommit commit{.name = "n"};
    EXPECT_EQ(encode_configuration_commit(commit), B({3, 18, 1, 110}));
    // A present but empty UserAuth (field 1) makes a two-byte body, 10, 0.
    EXPECT_EQ(gcg::encode_gcg_request(gcg::GcgRequest{.user_auth = gcg::UserAuth{}}), B({2, 10, 0}));
    EXPECT_EQ(gcg::encode_data_room_metadata(gcg::DataRoomMetadata{.data_room_kind = 5}), B({2, 32, 5}));
    EXPECT_EQ(compute_container::encode_container_worker_configuration({.configuration = compute_container::StaticImage{}}),
              B({2, 10, 0}));
    EXPECT_EQ(static_content::encode_static_content_configuration({.configuration = static_content::StaticContent{}}),
              B({2, 18, 0}));
    EXPECT_EQ(compute_sql::encode_sql_worker_configuration({.configuration = compute_sql::ValidationConfiguration{}}),
              B({2, 10, 0}));
    // 16, 1 is field 2 as a varint, the bool true.
    EXPECT_EQ(synth_data::encode_synth_data_worker_configuration({.output_original_data_statistics = true}), B({2, 16, 1}));
    EXPECT_EQ(compute_s3_sink::encode_s3_sink_worker_configuration({.region = "r"}), B({3, 18, 1, 114}));
    EXPECT_EQ(dataset_sink::encode_dataset_sink_worker_configuration({.is_key_hex_encoded = true}), B({2, 32, 1}));
    // Gcs has value 1, written under field 3 as a varint.
    EXPECT_EQ(data_source_s3::encode_data_source_s3_worker_configuration({.s3_provider = data_source_s3::S3Provider::Gcs}),
              B({2, 24, 1}));
    EXPECT_EQ(azure_blob_storage::encode_azure_blob_storage_worker_configuration({.action = azure_blob_storage::AzureUpload{}}),
              B({2, 26, 0}));
}

// The copy-free encoder of static contents writes what the generic one writes, for an empty
// content (field left out), a short one and one whose lengths need two-byte varints.
TEST(EncodeEntryPoints, StaticContentWithoutCopyMatchesTheMessage) {
    // Three sizes: empty (the field is left out), nine bytes, and 300 bytes, whose length varint
    // takes two bytes (172, 2).
    for (const std::string& content : {std::string(), std::string("print(1)\n"), std::string(300, 'x')}) {
        SCOPED_TRACE(content.size());
        EXPECT_EQ(static_content::encode_static_content(content),
                  static_content::encode_static_content_configuration(
                      {.configuration = static_content::StaticContent{.content = content}}));
    }
}

}  // namespace
