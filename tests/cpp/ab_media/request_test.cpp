// RA-vazev requests and responses on the shared engine: every kind's driver request from the
// kind's member list, hexadecimal and reading errors, the answer of each driver response, and a
// published and retrieved room (compiled here by a stand-in for the version compilers).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "vob/ab_media/api.hpp"
#include "vob/ab_media/request.hpp"
#include "vob/ab_media/versions.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/messages/gcg.hpp"
#include "vob/validation/generations.hpp"
#include "vob/validation/python_env.hpp"
#include "support/versions.hpp"

namespace {

using namespace vob;
namespace gcg = proto::gcg;
using ab_media::AbMediaRequestKinds;

// The family with a compiler for every version: the room's compute id becomes the DataRoom's id.
struct CompilingFamily : AbMediaRequestKinds {
    // With no known compute, this returns the same message the version compilers give. Otherwise
    // it builds a DataRoom holding only the compute's id and name.
    static error::Result<proto::data_room::DataRoom> compile(const Room& room) {
        const auto* compute = room.inner().compute.get();
        if (!compute) return error::fail("Unknown media insights computation definition");
        // The cast exposes the plain variant so that std::visit can take whichever version is
        // present; every version has id and name.
        return std::visit([](const auto& c) { return proto::data_room::DataRoom{.id = c.id, .name = c.name}; },
                          static_cast<const ab_media::AbMediaCompute::Variant&>(*compute));
    }
};

// The explicit length 1 keeps the zero byte, which a plain char-pointer constructor would stop at.
// An empty string instead fails to decode as UserAuth.
const std::string empty_auth("\x00", 1);

// Turns each pair of hex digits into one byte, so "ab01" gives the bytes 0xAB and 0x01. The input
// must have an even length.
std::string unhex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

// On a decode failure, the test is marked failed and an empty request is returned, so the caller
// continues without a crash in the decoder.
gcg::GcgRequest decode_request(const std::string& bytes) {
    auto read = proto::decode_length_prefixed<gcg::GcgRequest>(bytes);
    EXPECT_TRUE(read);
    return read ? *read : gcg::GcgRequest{};
}

// Already in written order with no omitted members, so it reaches the parameter unchanged.
const std::string payload_a = R"({"target_ref":"A","audiences":[]})";
// As the caller sends it (members out of order) and as it is written into the parameter.
const std::string payload_sent =
    R"({"audiences":[{"source_ref":"A","id":"L","kind":"lookalike","reach":5,"mutable":{"status":"ready","name":"n"}}],)"
    R"("target_ref":"L"})";
// The written form of payload_sent: members in fixed order, with exclude_seed_audience and
// created_at added as null.
const std::string payload_b =
    R"({"target_ref":"L","audiences":[{"kind":"lookalike","id":"L","source_ref":"A","reach":5,"exclude_seed_audience":null,)"
    R"("mutable":{"name":"n","status":"ready","created_at":null}}]})";

// Every member a kind might have; the reader skips the ones a kind does not.
std::string request_of(std::string_view kind) {
    // The reader skips members a kind does not declare, so one text serves every kind. The
    // upper-case "AB01" must give the same bytes as unhex("ab01").
    return "{\"" + std::string(kind) +
           R"(":{"dataRoomIdHex":"AB01","scopeIdHex":"0c","datasetHashHex":"d0","encryptionKeyHex":"e0",)"
           R"("generateAudience":)" + payload_a + R"(,"lalAudience":)" + payload_sent + "}}";
}

// Each case gives a kind, the driver request variant it must produce, the leaf or compute node,
// and how many audience payloads become parameters.
TEST(AbMediaRequests, EveryKindReachesItsDriverRequest) {
    enum Shape { Retrieve, Published, Publish, Remove, Execute };
    struct Case {
        std::string kind;
        Shape shape;
        std::string node;  // leaf or compute node
        int payloads = 0;  // execute: 0, the generate payload, or both
    };
    // The python report node id and the validation report ids come from the validation module, not
    // from fixed strings.
    const std::string python_env = validation::get_env_report_id("qj_media_dcr_python");
    const auto report = [](std::string_view leaf) { return validation::get_validation_report_id(leaf); };
    const std::vector<Case> cases{
        {"retrieveDataRoom", Retrieve, ""},
        {"retrievePublishedDatasets", Published, ""},
        {"publishAudiencesDataset", Publish, "audiences"},
        {"unpublishAudiencesDataset", Remove, "audiences"},
        {"publishMatchingDataset", Publish, "matching"},
        {"unpublishMatchingDataset", Remove, "matching"},
        {"publishDemographicsDataset", Publish, "demographics"},
        {"unpublishDemographicsDataset", Remove, "demographics"},
        {"publishSegmentsDataset", Publish, "segments"},
        {"unpublishSegmentsDataset", Remove, "segments"},
        {"publishEmbeddingsDataset", Publish, "embeddings"},
        {"unpublishEmbeddingsDataset", Remove, "embeddings"},
        {"publishAudiencesJson", Publish, "audiences.json"},
        {"unpublishAudiencesJson", Remove, "audiences.json"},
        {"computeInsights", Execute, "compute_insights"},
        {"getMatchingValidationReport", Execute, report("matching")},
        {"getSegmentsValidationReport", Execute, report("segments")},
        {"getDemographicsValidationReport", Execute, report("demographics")},
        {"getAudiencesValidationReport", Execute, report("audiences")},
        {"getLookalikeAudienceStatistics", Execute, "get_lookalike_audience_statistics_id", 1},
        {"computeOverlapStatistics", Execute, "compute_overlap_statistics"},
        {"getAudienceUserListForPublisher", Execute, "get_audience_user_list_for_publisher", 1},
        {"getAudienceUserListForAdvertiser", Execute, "get_audience_user_list_for_advertiser", 1},
        {"getAudienceUserListForPublisherLal", Execute, "get_audience_user_list_for_publisher_lal", 2},
        {"getAudienceUserListForAdvertiserLal", Execute, "get_audience_user_list_for_advertiser_lal", 2},
        {"getAudiencesForPublisher", Execute, "get_audiences_for_publisher"},
        {"getAudiencesForAdvertiser", Execute, "get_audiences_for_advertiser"},
        {"ingestAudiencesReport", Execute, "ingest_audiences_report"},
        {"retrieveModelQualityReport", Execute, "retrieve_model_quality_report"},
        {"runCreateAudienceUserList", Execute, "run_create_audience_user_list", 1},
        {"runCreateAudienceUserListLal", Execute, "run_create_audience_user_list_lal", 2},
        {"estimateAudienceSizeForAdvertiser", Execute, "estimate_audience_size_for_advertiser", 1},
        {"estimateAudienceSizeForPublisher", Execute, "estimate_audience_size_for_publisher", 1},
        {"estimateAudienceSizeForAdvertiserLal", Execute, "estimate_audience_size_for_advertiser_lal", 2},
        {"estimateAudienceSizeForPublisherLal", Execute, "estimate_audience_size_for_publisher_lal", 2},
        {"getDataAttributes", Execute, "get_data_attributes"},
        {"pythonEnvReport", Execute, python_env},
    };
    // Counts the cases against the kinds list, so adding a kind without a case here fails this
    // assertion.
    ASSERT_EQ(cases.size() + 1, AbMediaRequestKinds::kinds.size());  // publishDataRoom has its own test
    const std::string room = unhex("ab01"), scope = unhex("0c");
    for (const Case& c : cases) {
        // Each kind compiles to length-prefixed bytes of a GcgRequest that also carries the
        // UserAuth.
        auto bytes = ab_media::Requests::compile_serialized(request_of(c.kind), empty_auth);
        ASSERT_TRUE(bytes) << c.kind << ": " << bytes.error().message;
        const gcg::GcgRequest request = decode_request(*bytes);
        // Even the one-byte empty_auth must decode to a present user_auth.
        ASSERT_TRUE(request.user_auth) << c.kind;
        const auto& driver = request.gcg_request;
        switch (c.shape) {
            case Retrieve:
                EXPECT_EQ(std::get<gcg::RetrieveDataRoomRequest>(driver).data_room_id, room) << c.kind;
                break;
            case Published:
                EXPECT_EQ(std::get<gcg::RetrievePublishedDatasetsRequest>(driver).data_room_id, room) << c.kind;
                break;
            case Publish:
                // The fields are, in order: dataset hash, room id, leaf, encryption key, scope.
                EXPECT_EQ(std::get<gcg::PublishDatasetRequest>(driver),
                          (gcg::PublishDatasetRequest{unhex("d0"), room, c.node, unhex("e0"), scope}))
                    << c.kind;
                break;
            case Remove:
                EXPECT_EQ(std::get<gcg::RemovePublishedDatasetRequest>(driver),
                          (gcg::RemovePublishedDatasetRequest{room, c.node}))
                    << c.kind;
                break;
            case Execute: {
                std::map<std::string, std::string> parameters;
                // A count of 1 adds only the generate payload, unchanged. A count of 2 adds the
                // lookalike payload too, in its written form payload_b rather than the text sent.
                if (c.payloads >= 1) parameters["generate_audience.json"] = payload_a;
                if (c.payloads == 2) parameters["lal_audience.json"] = payload_b;
                // The compute node list always holds just the case's node, with the scope and the
                // parameter map.
                EXPECT_EQ(std::get<gcg::ExecuteComputeRequest>(driver),
                          (gcg::ExecuteComputeRequest{room, {c.node}, scope, parameters}))
                    << c.kind;
                break;
            }
        }
    }
}

// Compares the whole encoded request byte for byte, so any change in field encoding or default
// handling shows here.
TEST(AbMediaRequests, ExactBytes) {
    // computeInsights with an empty scope and an empty UserAuth: no scope, no false flag, no
    // parameters on the wire.
    auto bytes = ab_media::Requests::compile_serialized(R"({"computeInsights":{"dataRoomIdHex":"ab","scopeIdHex":""}})",
                                                       empty_auth);
    ASSERT_TRUE(bytes) << bytes.error().message;
    EXPECT_EQ(*bytes, unhex("190a005a150a01ab1210") + "compute_insights");
    // An empty room id leaves an empty driver request.
    bytes = ab_media::Requests::compile_serialized(R"({"retrieveDataRoom":["  "]})", empty_auth);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message, "Invalid character ' ' at position 0");
    bytes = ab_media::Requests::compile_serialized(R"({"retrieveDataRoom":[""]})", empty_auth);
    ASSERT_TRUE(bytes) << bytes.error().message;
    // An empty room id still gives a request; its encoding is compared byte for byte.
    EXPECT_EQ(*bytes, unhex("040a001a00"));
}

// Checks the driver's create request: the compiled DataRoom, the stored high-level text and the
// metadata bytes, for three flag combinations.
TEST(AbMediaRequests, PublishDataRoomSendsTheRoomItsRepresentationAndMetadata) {
    const std::string compute =
        R"({"v7":{"id":"room-id","name":"Room","mainPublisherEmail":"p","mainAdvertiserEmail":"a","publisherEmails":["p"],)"
        R"("advertiserEmails":["a"],"observerEmails":[],"agencyEmails":[],"dataPartnerEmails":null,"matchingIdFormat":"STRING",)"
        R"("hashMatchingIdWith":null,"modelEvaluation":null,"authenticationRootCertificatePem":"pem",)"
        R"("driverEnclaveSpecification":{"id":"d","attestationProtoBase64":"","workerProtocol":1},)"
        R"("pythonEnclaveSpecification":{"id":"p","attestationProtoBase64":"","workerProtocol":2},)"
        R"("rateLimitPublishDataWindowSeconds":604800,"rateLimitPublishDataNumPerWindow":10}})";
    // The canonical written room: fixed member order and no extra members. This is what must be
    // stored, whatever the caller sent.
    const std::string written = R"({"v0":{"features":["F"],"consumes":{"optional":[],"required":null},"compute":)" + compute + "}}";
    // The room as the caller sent it: spaced, members out of order, an extra member.
    const std::string sent = R"({ "v0" : {"compute":)" + compute + R"(, "extra": 1, "consumes":{"required":null,"optional":[]},"features":["F"]}})";
    struct Case {
        bool logo, password;
        std::string metadata;
    };
    // Each flag combination has its own expected metadata bytes, compared as decoded from hex.
    for (const Case& c : std::vector<Case>{{false, false, "022005"}, {true, false, "0410012005"}, {true, true, "06100118012005"}}) {
        const std::string text = R"({"publishDataRoom":{"requirePassword":)" + std::string(c.password ? "true" : "false") +
                                 R"(,"showOrganizationLogo":)" + (c.logo ? "true" : "false") + R"(,"dataRoom":)" + sent + "}}";
        // Requests over CompilingFamily uses the compile defined at the top of this file instead
        // of the version compilers.
        auto bytes = media::Requests<CompilingFamily>::compile_serialized(text, empty_auth);
        ASSERT_TRUE(bytes) << bytes.error().message;
        const auto created = std::get<gcg::CreateDataRoomRequest>(decode_request(*bytes).gcg_request);
        // The DataRoom holds only the id and name that CompilingFamily::compile copies from the
        // compute.
        EXPECT_EQ(created.data_room, (proto::data_room::DataRoom{.id = "room-id", .name = "Room"}));
        // The stored representation is the normalized room, not the text the caller sent.
        EXPECT_EQ(created.high_level_representation, written);
        EXPECT_EQ(created.data_room_metadata, unhex(c.metadata));
    }
    // Through the family's own compile: the version's compile error, and an Unknown compute.
    const std::string request = R"({"publishDataRoom":{"dataRoom":)" + written +
                                R"(,"showOrganizationLogo":false,"requirePassword":false}})";
    std::string v1 = request;
    // Five characters, {"v7", become {"v1"; the rest of the compute stays in v7 form and reads as
    // version 1.
    v1.replace(v1.find(R"({"v7")"), 5, R"({"v1")");
    std::string v1_room = written;
    v1_room.replace(v1_room.find(R"({"v7")"), 5, R"({"v1")");
    const auto v1_compiled = ab_media::Rooms::compile_serialized(v1_room);
    ASSERT_FALSE(v1_compiled);
    auto refused = ab_media::Requests::compile_serialized(v1, empty_auth);
    ASSERT_FALSE(refused);
    // The default Requests uses the family's own compile, so publishing fails with the same
    // message as compiling the room on its own.
    EXPECT_EQ(refused.error().message, v1_compiled.error().message);
    std::string unknown = request;
    unknown.replace(unknown.find(R"({"v7")"), 5, R"({")" + test_versions::unknown_tag + R"(")");
    refused = ab_media::Requests::compile_serialized(unknown, empty_auth);
    ASSERT_FALSE(refused);
    // An unknown compute tag reaches compile and gets the unknown-definition message rather than a
    // read error.
    EXPECT_EQ(refused.error().message, "Unknown media insights computation definition");
}

// Each case gives the request, the UserAuth bytes and the exact message expected.
TEST(AbMediaRequests, Errors) {
    struct Case {
        std::string request;
        std::string auth;
        std::string message;
    };
    // The expected text lists every kind, in the order the reader names them, with publishDataRoom
    // first.
    const std::string kinds =
        "`publishDataRoom`, `retrieveDataRoom`, `publishAudiencesDataset`, `unpublishAudiencesDataset`, "
        "`publishMatchingDataset`, `unpublishMatchingDataset`, `publishDemographicsDataset`, "
        "`unpublishDemographicsDataset`, `publishSegmentsDataset`, `unpublishSegmentsDataset`, "
        "`publishEmbeddingsDataset`, `unpublishEmbeddingsDataset`, `publishAudiencesJson`, `unpublishAudiencesJson`, "
        "`retrievePublishedDatasets`, `computeInsights`, `getMatchingValidationReport`, `getSegmentsValidationReport`, "
        "`getDemographicsValidationReport`, `getAudiencesValidationReport`, `getLookalikeAudienceStatistics`, "
        "`computeOverlapStatistics`, `getAudienceUserListForPublisher`, `getAudienceUserListForAdvertiser`, "
        "`getAudienceUserListForPublisherLal`, `getAudienceUserListForAdvertiserLal`, `getAudiencesForPublisher`, "
        "`getAudiencesForAdvertiser`, `ingestAudiencesReport`, `retrieveModelQualityReport`, "
        "`runCreateAudienceUserList`, `runCreateAudienceUserListLal`, `estimateAudienceSizeForAdvertiser`, "
        "`estimateAudienceSizeForPublisher`, `estimateAudienceSizeForAdvertiserLal`, "
        "`estimateAudienceSizeForPublisherLal`, `getDataAttributes`, `pythonEnvReport`";
    // Empty UserAuth bytes, which fail to decode as the message shows further down.
    const std::string bad_auth;
    // Checks run in order: the JSON read, then the hex members in each kind's order, then the
    // UserAuth decode, so only the first failing step is reported.
    for (const Case& c : std::vector<Case>{
             {"", empty_auth, "EOF while parsing a value at line 1 column 0"},
             {R"("retrieveDataRoom")", empty_auth, "invalid type: unit variant, expected struct variant"},
             {R"("retrieve")", empty_auth, "unknown variant `retrieve`, expected one of " + kinds + " at line 1 column 10"},
             {R"({"RetrieveDataRoom":{}})", empty_auth,
              "unknown variant `RetrieveDataRoom`, expected one of " + kinds + " at line 1 column 19"},
             {"{}", empty_auth, "expected value at line 1 column 2"},
             {R"({"retrieveDataRoom":{}})", empty_auth, "missing field `dataRoomIdHex` at line 1 column 22"},
             {R"({"retrieveDataRoom":[]})", empty_auth,
              "invalid length 0, expected struct variant AbMediaRequest::RetrieveDataRoom with 1 element at line 1 column 22"},
             {R"({"pythonEnvReport":["a"]})", empty_auth,
              "invalid length 1, expected struct variant AbMediaRequest::PythonEnvReport with 2 elements at line 1 column 24"},
             {R"({"retrieveDataRoom":["a","b"]})", empty_auth, "trailing characters at line 1 column 26"},
             {R"({"retrieveDataRoom":7})", empty_auth,
              "invalid type: integer `7`, expected struct variant AbMediaRequest::RetrieveDataRoom at line 1 column 21"},
             {R"({"computeInsights":{"dataRoomIdHex":"ab"}})", empty_auth, "missing field `scopeIdHex` at line 1 column 41"},
             {R"({"publishMatchingDataset":{"dataRoomIdHex":"","datasetHashHex":""}})", empty_auth,
              "missing field `encryptionKeyHex` at line 1 column 66"},
             {R"({"publishDataRoom":{"dataRoom":null}})", empty_auth,
              "expected value at line 1 column 32"},
             {R"({"retrieveDataRoom":{"dataRoomIdHex":null}})", empty_auth,
              "invalid type: null, expected a string at line 1 column 41"},
             {R"({"runCreateAudienceUserList":{"dataRoomIdHex":"","scopeIdHex":"","generateAudience":null}})", empty_auth,
              "invalid type: null, expected struct RequestedAudiencePayload at line 1 column 88"},
             {R"({"retrieveDataRoom":{"dataRoomIdHex":""},"computeInsights":{}})", empty_auth,
              "expected value at line 1 column 40"},
             {R"({"retrieveDataRoom":{"dataRoomIdHex":""}} {})", empty_auth, "trailing characters at line 1 column 43"},
             // Hexadecimal members: the first bad one in the kind's order, before the UserAuth.
             {R"({"retrieveDataRoom":{"dataRoomIdHex":"abc"}})", bad_auth, "Odd number of digits"},
             {R"({"retrieveDataRoom":{"dataRoomIdHex":"0g"}})", empty_auth, "Invalid character 'g' at position 1"},
             {R"({"retrieveDataRoom":{"dataRoomIdHex":"abc!"}})", empty_auth, "Invalid character '!' at position 3"},
             {R"({"publishSegmentsDataset":{"dataRoomIdHex":"x0","datasetHashHex":"y0","encryptionKeyHex":"","scopeIdHex":""}})",
              empty_auth, "Invalid character 'y' at position 0"},
             {R"({"publishSegmentsDataset":{"dataRoomIdHex":"","datasetHashHex":"","encryptionKeyHex":"0","scopeIdHex":"z"}})",
              empty_auth, "Odd number of digits"},
             {R"({"computeInsights":{"dataRoomIdHex":"","scopeIdHex":"q0"}})", empty_auth,
              "Invalid character 'q' at position 0"},
             {R"({"computeInsights":{"dataRoomIdHex":"","scopeIdHex":""}})", bad_auth,
              "failed to decode Protobuf message: invalid varint"},
         }) {
        auto bytes = ab_media::Requests::compile_serialized(c.request, c.auth);
        ASSERT_FALSE(bytes) << c.request;
        EXPECT_EQ(bytes.error().message, c.message) << c.request;
    }
}

const std::string publish_request =
    R"({"publishDataRoom":{"dataRoom":{"v0":{"features":[],"consumes":{"optional":[],"required":null},"compute":null}},)"
    R"("showOrganizationLogo":false,"requirePassword":false}})";

std::string response(gcg::GcgResponse::Response answer) {
    return proto::encode_length_prefixed(gcg::GcgResponse{std::move(answer)});
}

TEST(AbMediaResponses, EachKindAnswersWithItsShape) {
    using R = gcg::GcgResponse;
    // The job id is written as lower-case hex in the answer, so these two bytes appear as "0aff".
    const std::string job = response(R::Response(std::in_place_index<R::execute_compute>, gcg::ExecuteComputeResponse{"\x0a\xff"}));
    const std::string published = response(R::Response(std::in_place_index<R::publish_dataset>));
    const std::string removed = response(R::Response(std::in_place_index<R::remove_published_dataset>));
    // Builds a published-datasets response from leaf and hash pairs, in the given order.
    const auto datasets = [](std::vector<std::pair<std::string, std::string>> entries) {
        gcg::RetrievePublishedDatasetsResponse r;
        for (auto& [leaf, hash] : entries) r.published_datasets.push_back({.leaf_id = leaf, .dataset_hash = hash});
        return response(R::Response(std::in_place_index<R::retrieve_published_datasets>, r));
    };
    const auto created = [](gcg::CreateDataRoomResponse r) {
        return response(R::Response(std::in_place_index<R::create_data_room>, std::move(r)));
    };
    struct Case {
        std::string kind;
        std::string response;
        std::string answer;
    };
    const std::string null_hashes = R"("audiencesDatasetHashHex":null,"matchingDatasetHashHex":null,)"
                                    R"("demographicsDatasetHashHex":null,"segmentsDatasetHashHex":null,"embeddingsDatasetHashHex":null)";
    // Each case pairs a kind and a response with the exact JSON answer expected.
    for (const Case& c : std::vector<Case>{
             {"getMatchingValidationReport", job,
              R"({"getMatchingValidationReport":{"computeNodeName":"matching_validation_report","jobIdHex":"0aff"}})"},
             {"pythonEnvReport", job,
              R"({"pythonEnvReport":{"computeNodeName":"qj_media_dcr_python_env_report","jobIdHex":"0aff"}})"},
             {"estimateAudienceSizeForPublisherLal", response(R::Response(std::in_place_index<R::execute_compute>)),
              R"({"estimateAudienceSizeForPublisherLal":{"computeNodeName":"estimate_audience_size_for_publisher_lal","jobIdHex":""}})"},
             {"publishMatchingDataset", published, R"({"publishMatchingDataset":{}})"},
             {"unpublishAudiencesJson", removed, R"({"unpublishAudiencesJson":{}})"},
             {"retrievePublishedDatasets", datasets({}), R"({"retrievePublishedDatasets":{)" + null_hashes + "}}"},
             {"retrievePublishedDatasets",
              datasets({{"segments", "\x01"}, {"Segments", "\x02"}, {"audiences.json", "\x03"}, {"embeddings", "\xAB"},
                        {"segments", "\x04"}}),
              R"({"retrievePublishedDatasets":{"audiencesDatasetHashHex":null,"matchingDatasetHashHex":null,)"
              R"("demographicsDatasetHashHex":null,"segmentsDatasetHashHex":"04","embeddingsDatasetHashHex":"ab"}})"},
             {"publishDataRoom", created({std::string("\x12\x34")}), R"({"publishDataRoom":{"dataRoomId":"1234"}})"},
             {"publishDataRoom", created({std::string()}), R"({"publishDataRoom":{"dataRoomId":""}})"},
         }) {
        // publishDataRoom needs a request that holds a readable room, so it gets publish_request
        // instead of request_of.
        auto answer = ab_media::Requests::decompile_serialized(
            c.kind == "publishDataRoom" ? publish_request : request_of(c.kind), c.response);
        ASSERT_TRUE(answer) << c.kind << ": " << answer.error().message;
        EXPECT_EQ(*answer, c.answer);
    }
}

TEST(AbMediaResponses, Failures) {
    using R = gcg::GcgResponse;
    const std::string job = response(R::Response(std::in_place_index<R::execute_compute>));
    struct Case {
        std::string request;
        std::string response;
        std::string message;
    };
    // Its four fields are joined into a single message, in the order shown by the expected text
    // below.
    gcg::DataRoomValidationError invalid{.message = "bad", .permission_index = 3, .compute_node_id = "n",
                                         .authentication_method_id = "m"};
    for (const Case& c : std::vector<Case>{
             {"{}", job, "expected value at line 1 column 2"},
             {request_of("computeInsights"), "", "failed to decode Protobuf message: invalid varint"},
             {request_of("computeInsights"), std::string("\x00", 1), "gcg_response not set"},
             {publish_request, std::string("\x00", 1), "gcg_response not set"},
             {request_of("computeInsights"), response(R::Response(std::in_place_index<R::failure>, "driver says no")),
              "driver says no"},
             {request_of("publishMatchingDataset"), response(R::Response(std::in_place_index<R::failure>, "")), ""},
             {request_of("computeInsights"), response(R::Response(std::in_place_index<R::publish_dataset>)),
              "Unexpected GcgResponse, cannot decompile as AbMediaResponse"},
             {request_of("publishMatchingDataset"), job, "Unexpected GcgResponse, cannot decompile as AbMediaResponse"},
             {request_of("retrieveDataRoom"),
              response(R::Response(std::in_place_index<R::retrieve_data_room>)), "data_room not set"},
             {request_of("retrieveDataRoom"),
              response(R::Response(std::in_place_index<R::retrieve_data_room>, gcg::RetrieveDataRoomResponse{.data_room = proto::data_room::DataRoom{}})),
              "High-level representation not set in DCR, cannot interpret as Media DCR"},
             {request_of("retrieveDataRoom"),
              response(R::Response(std::in_place_index<R::retrieve_data_room>,
                                   gcg::RetrieveDataRoomResponse{.data_room = proto::data_room::DataRoom{},
                                                                 .high_level_representation = R"({"v0":{"features":[],"consumes":{"optional":[]},"compute":{")" +
                                                                                              test_versions::unknown_tag + R"(":{}}}} )"})),
              "Unknown media insights computation definition"},
             {request_of("retrieveDataRoom"),
              response(R::Response(std::in_place_index<R::retrieve_data_room>,
                                   gcg::RetrieveDataRoomResponse{.data_room = proto::data_room::DataRoom{},
                                                                 .high_level_representation = R"({"v0":[[],{"optional":[]},null]} {})"})),
              "trailing characters at line 1 column 34"},
         }) {
        auto answer = ab_media::Requests::decompile_serialized(c.request, c.response);
        ASSERT_FALSE(answer) << c.request;
        EXPECT_EQ(answer.error().message, c.message) << c.request;
    }
    // The create response's choices; a publishDataRoom request must hold a readable room.
    const std::string& publish = publish_request;
    auto flattened = ab_media::Requests::decompile_serialized(
        publish, response(R::Response(std::in_place_index<R::create_data_room>, gcg::CreateDataRoomResponse{invalid})));
    // A validation error in the create response becomes a failure whose message joins its fields.
    ASSERT_FALSE(flattened);
    EXPECT_EQ(flattened.error().message, "bad, compute_node_id: n, permission_index: 3, authentication_method_iid: m");
    auto unset = ab_media::Requests::decompile_serialized(
        publish, response(R::Response(std::in_place_index<R::create_data_room>)));
    // A create response with no choice set fails with its own message.
    ASSERT_FALSE(unset);
    EXPECT_EQ(unset.error().message, "create_data_room_response not set");
}

// A retrieved room is recompiled, and the answer is given only when the recompiled DataRoom equals
// the one the driver returned.
TEST(AbMediaResponses, RetrievedRoomIsRecompiledAndCompared) {
    using R = gcg::GcgResponse;
    // A leading space, the compute first, a version-1 compute without optional members, array-form
    // enclaves and a trailing newline, all normalized in the answer.
    const std::string stored =
        R"( {"v0":{"compute":{"v1":{"id":"room-id","name":"Room","mainPublisherEmail":"p","mainAdvertiserEmail":"a",)"
        R"("publisherEmails":[],"advertiserEmails":[],"observerEmails":[],"agencyEmails":[],"matchingIdFormat":"STRING",)"
        R"("authenticationRootCertificatePem":"","driverEnclaveSpecification":["d","",1],"pythonEnclaveSpecification":["p","",2]}},)"
        R"("features":[],"consumes":{"optional":[],"required":null}}})" "\n";
    const auto retrieved = [&](proto::data_room::DataRoom room) {
        return response(R::Response(std::in_place_index<R::retrieve_data_room>,
                                    gcg::RetrieveDataRoomResponse{.data_room = std::move(room), .high_level_representation = stored}));
    };
    // CompilingFamily's compile gives id "room-id" and name "Room", which matches the returned
    // DataRoom.
    auto answer = media::Requests<CompilingFamily>::decompile_serialized(request_of("retrieveDataRoom"),
                                                             retrieved({.id = "room-id", .name = "Room"}));
    ASSERT_TRUE(answer) << answer.error().message;
    // The room in the answer is in written form: fixed order, null optionals, object-form enclaves
    // and the default rate limits.
    EXPECT_EQ(*answer, R"({"retrieveDataRoom":{"dataRoom":{"v0":{"features":[],"consumes":{"optional":[],"required":null},)"
                       R"("compute":{"v1":{"id":"room-id","name":"Room","mainPublisherEmail":"p","mainAdvertiserEmail":"a",)"
                       R"("publisherEmails":[],"advertiserEmails":[],"observerEmails":[],"agencyEmails":[],"dataPartnerEmails":null,)"
                       R"("matchingIdFormat":"STRING","hashMatchingIdWith":null,"modelEvaluation":null,"authenticationRootCertificatePem":"",)"
                       R"("driverEnclaveSpecification":{"id":"d","attestationProtoBase64":"","workerProtocol":1},)"
                       R"("pythonEnclaveSpecification":{"id":"p","attestationProtoBase64":"","workerProtocol":2},)"
                       R"("rateLimitPublishDataWindowSeconds":604800,"rateLimitPublishDataNumPerWindow":10}}}}}})");
    // A different name in the returned DataRoom makes the comparison fail.
    auto differs = media::Requests<CompilingFamily>::decompile_serialized(request_of("retrieveDataRoom"),
                                                              retrieved({.id = "room-id", .name = "Other"}));
    ASSERT_FALSE(differs);
    // The message must start with this fixed text and then contain a Recompiled section after the
    // Got section.
    EXPECT_EQ(differs.error().message.rfind(
                  "The recompiled Duveradu Duziruz DCR representation did not reproduce, verification failed\nGot:\n", 0),
              0u)
        << differs.error().message;
    EXPECT_NE(differs.error().message.find("\nRecompiled:\n"), std::string::npos);
    // The family's own compile: the room's compile error.
    const auto compiled = ab_media::Rooms::compile_serialized(stored);
    ASSERT_FALSE(compiled);
    auto refused = ab_media::Requests::decompile_serialized(request_of("retrieveDataRoom"),
                                                           retrieved({.id = "room-id", .name = "Room"}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, compiled.error().message);
}

}  // namespace

namespace {

// A stored representation whose feature holds a byte that is not valid UTF-8 must fail to read.
TEST(AbMediaResponses, StoredRoomWithBrokenUtf8IsRefused) {
    using R = gcg::GcgResponse;
    const std::string stored = "{\"v0\":{\"features\":[\"\xff\"],\"consumes\":{\"optional\":[],\"required\":null},\"compute\":null}}";
    auto answer = ab_media::Requests::decompile_serialized(
        request_of("retrieveDataRoom"),
        response(R::Response(std::in_place_index<R::retrieve_data_room>,
                             gcg::RetrieveDataRoomResponse{.data_room = proto::data_room::DataRoom{},
                                                           .high_level_representation = stored})));
    ASSERT_FALSE(answer);
    // Only the start of the message is fixed; the position details after it are not checked.
    EXPECT_EQ(answer.error().message.rfind("invalid unicode code point", 0), 0u) << answer.error().message;
}

}  // namespace
