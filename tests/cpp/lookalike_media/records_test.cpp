// Lookalike-media records: the computation of every compute version written and read back, the
// defaults, the array forms and the rule that turns an unreadable computation into Unknown.
#include <gtest/gtest.h>

#include <string>

#include "vob/json/json.hpp"
#include "vob/lookalike_media/api.hpp"
#include "vob/lookalike_media/data_room.hpp"
#include "support/versions.hpp"

namespace {

using namespace vob;
using namespace vob::lookalike_media;

// Enclave-specification text spliced into the array-form rooms and the legacy version 2 room. It
// carries the same three values that `sample` gives its driver specification.
const std::string spec = R"({"id":"d","attestationProtoBase64":"AA==","workerProtocol":4294967295})";

// Builds a version-V computation whose values probe the writer: an empty id, a name holding a
// quote and a backslash so escaping is exercised, and a repeated publisher email so lists are
// shown to keep duplicates. With `optionals` false, the hashing and model-evaluation members stay
// at their defaults and the window takes 4294967295. With it true, the window is 0 and those
// members are filled.
template <unsigned V>
records::LookalikeMediaDcrCompute<V> sample(bool optionals) {
    records::LookalikeMediaDcrCompute<V> c;
    c.id = "";
    c.name = "n\"\\";
    c.publisher_emails = {"p", "p"};
    c.driver_enclave_specification = {"d", "AA==", 4294967295u};
    c.python_enclave_specification = {"", "", 0};
    c.rate_limit_publish_data_window_seconds = optionals ? 0 : 4294967295u;
    c.rate_limit_publish_data_num_per_window = 0;
    if (optionals) {
        c.hash_matching_id_with = models::format_types::v0::HashingAlgorithm::Sha256Hex;
        // `if constexpr` keeps version 0, whose record lacks these two members, compiling.
        if constexpr (V >= 1) {
            c.enable_debug_mode = true;
            // Both scope lists of the evaluation hold the same value twice and the second list is
            // empty, so repeats and emptiness must both survive the round trip.
            c.model_evaluation = records::ModelEvaluationConfig{
                {records::ModelEvaluationType::Jaccard, records::ModelEvaluationType::Jaccard}, {}};
        }
    }
    return c;
}

template <unsigned V>
void round_trip() {
    // Each version is tried once with its optional members unset and once with them set.
    for (bool optionals : {false, true}) {
        const auto record = sample<V>(optionals);
        const std::string text = json::to_text(record);
        auto back = json::from_text<records::LookalikeMediaDcrCompute<V>>(text);
        ASSERT_TRUE(back) << back.error().message;
        EXPECT_EQ(*back, record) << text;
        // A second reading path, parse then `from_value`, must give back the same record as
        // `from_text`, so the written text alone carries every member.
        auto value = json::parse(text);
        ASSERT_TRUE(value);
        auto from_value = json::from_value<records::LookalikeMediaDcrCompute<V>>(*value);
        ASSERT_TRUE(from_value) << from_value.error().message;
        EXPECT_EQ(*from_value, record);
    }
}

// Compute versions 0 through 3 each go through text and back.
TEST(LookalikeMediaRecords, ComputationsRoundTripInEveryVersion) {
    round_trip<0>();
    round_trip<1>();
    round_trip<2>();
    round_trip<3>();
}

TEST(LookalikeMediaRecords, ComputationTextOfVersionOne) {
    // A default version 1 computation writes every member in a fixed key order. The two optional
    // members become null and the rate limit takes its defaults of 604800 seconds and 10 per
    // window.
    EXPECT_EQ(json::to_text(records::LookalikeMediaDcrCompute<1>{}),
              R"({"id":"","name":"","mainPublisherEmail":"","mainAdvertiserEmail":"","publisherEmails":[],)"
              R"("advertiserEmails":[],"observerEmails":[],"agencyEmails":[],"enableDebugMode":false,)"
              R"("matchingIdFormat":"STRING","hashMatchingIdWith":null,"modelEvaluation":null,)"
              R"("authenticationRootCertificatePem":"","driverEnclaveSpecification":{"id":"","attestationProtoBase64":"","workerProtocol":0},)"
              R"("pythonEnclaveSpecification":{"id":"","attestationProtoBase64":"","workerProtocol":0},)"
              R"("rateLimitPublishDataWindowSeconds":604800,"rateLimitPublishDataNumPerWindow":10})");
    // The room's version 1 configuration writes only its two members, with a null evaluation.
    EXPECT_EQ(json::to_text(records::LookalikeMediaDataRoomConfigV1{std::nullopt, false}),
              R"({"modelEvaluation":null,"enableDebugMode":false})");
}

// The version 1 computation's members as an array, `n` of them, and the room holding it.
std::string room_with_array(std::size_t n) {
    // Eighteen values in the member order of the version 1 computation. The first seventeen fill
    // it through the count per window, and the eighteenth is one more than it has.
    const std::string all[] = {R"("i")", R"("n")", R"("p")", R"("a")", "[]", "[]", "[]", "[]", "false", R"("EMAIL")",
                               "null", "null", R"("PEM")", spec, spec, "7", "8", "9"};
    std::string values;
    // Joins the first `n` values with commas. The result is wrapped as a version 3 room whose
    // computation is tagged `v1`.
    for (std::size_t i = 0; i < n; ++i) values += (i ? "," : "") + all[i];
    return R"({"v3":{"features":[],"consumes":{"optional":[],"required":[]},"compute":{"v1":[)" + values + "]}}}";
}

TEST(LookalikeMediaRecords, ComputationArrayForms) {
    struct Case {
        std::size_t n;
        bool known;
        std::uint32_t window, count;
    };
    // Fourteen values stop before the python specification and are unknown. Fifteen leave both
    // rate-limit members out, so both take their defaults, 604800 and 10. Sixteen set the window
    // to 7, and seventeen also set the count to 8. Eighteen are too many and are unknown. So only
    // the trailing rate-limit members may be omitted.
    for (const Case& c : {Case{14, false, 0, 0}, Case{15, true, 604800, 10}, Case{16, true, 7, 10},
                          Case{17, true, 7, 8}, Case{18, false, 0, 0}}) {
        // An unreadable computation does not fail the room's read: the room still reads and holds
        // the computation as Unknown.
        auto room = lookalike_media::read(room_with_array(c.n));
        ASSERT_TRUE(room) << room.error().message;
        const auto& wrapper = std::get<3>(*room);
        ASSERT_EQ(wrapper.compute.is_known(), c.known) << c.n;
        if (!c.known) {
            // Writing a room whose computation is Unknown puts null in its place.
            EXPECT_EQ(lookalike_media::write(*room),
                      R"({"v3":{"features":[],"consumes":{"optional":[],"required":[]},"compute":null}})");
            continue;
        }
        // Alternative 1 is the version 1 computation, the one the `v1` tag selected.
        const auto& compute = std::get<1>(*wrapper.compute.get());
        EXPECT_EQ(compute.rate_limit_publish_data_window_seconds, c.window) << c.n;
        EXPECT_EQ(compute.rate_limit_publish_data_num_per_window, c.count) << c.n;
    }
}

// Errors are matched by prefix because the reader may append more text, such as the position seen
// in the last test.
TEST(LookalikeMediaRecords, ModelEvaluationReading) {
    using records::ModelEvaluationConfig;
    struct Case {
        const char* text;
        const char* error;  // nullptr: reads
    };
    for (const Case& c : {
             // The object form accepts its keys in either order and skips the unknown key `x`. The
             // two-list array form reads too, while a one-list array, a missing `preScopeMerge`, a
             // bare string and a variant in the wrong letter case are refused.
             Case{R"({"postScopeMerge":[],"preScopeMerge":[{"ROC_CURVE":null}],"x":[1]})", nullptr},
             Case{R"([["JACCARD"],[]])", nullptr},
             Case{R"([[]])", "invalid length 1, expected struct ModelEvaluationConfig with 2 elements"},
             Case{R"({"postScopeMerge":[]})", "missing field `preScopeMerge`"},
             Case{R"("ROC_CURVE")", "invalid type: string \"ROC_CURVE\", expected struct ModelEvaluationConfig"},
             Case{R"({"preScopeMerge":["Jaccard"],"postScopeMerge":[]})",
                  "unknown variant `Jaccard`, expected one of `ROC_CURVE`, `DISTANCE_TO_EMBEDDING`, `JACCARD`"},
         }) {
        auto read = json::from_text<ModelEvaluationConfig>(c.text);
        if (!c.error) {
            EXPECT_TRUE(read) << c.text << ": " << read.error().message;
        } else {
            ASSERT_FALSE(read) << c.text;
            EXPECT_TRUE(read.error().message.starts_with(c.error)) << read.error().message;
        }
    }
}

TEST(LookalikeMediaRecords, LegacyRequirementsEqualThoseOfComputeVersionZero) {
    // With no hashing algorithm given, the hashing property is written as UNHASHED. Optional
    // requirements come before required ones.
    auto legacy = lookalike_media::legacy_consumer_list(models::format_types::v0::FormatType::PhoneNumberE164, std::nullopt);
    ASSERT_TRUE(legacy);
    EXPECT_EQ(json::to_text(*legacy),
              R"({"optional":[{"name":"DEMOGRAPHICS_DATA","details":{"type":"DATASET"}},)"
              R"({"name":"EMBEDDINGS_DATA","details":{"type":"DATASET"}}],)"
              R"("required":[{"name":"MATCHING_DATA","details":{"type":"DATASET"}},)"
              R"({"name":"SEGMENTS_DATA","details":{"type":"DATASET"}},)"
              R"({"name":"MATCHING_DATA_USER_ID_FORMAT","details":{"type":"PROPERTY","value":"PHONE_NUMBER_E164"}},)"
              R"({"name":"MATCHING_DATA_USER_ID_HASHING_ALGORITHM","details":{"type":"PROPERTY","value":"UNHASHED"}}]})");
}

}  // namespace

// What the data-lab compatibility check reads of a room: its requirements, whatever its
// computation, or the reader's error.
TEST(LookalikeMediaRecords, RequirementsForTheCompatibilityCheck) {
    const std::string consumes =
        R"({"optional":[{"name":"X","details":{"type":"OTHER"}}],"required":[{"name":"MATCHING_DATA","details":{"type":"DATASET"}}]})";
    // A version 3 room whose computation carries an unknown tag still yields its requirements. A
    // requirement detail of an unrecognised type reads as unknown rather than failing.
    auto v3 = lookalike_media::read_requirements(R"({"v3":{"features":[],"consumes":)" + consumes + R"(,"compute":{")" +
                                                    test_versions::unknown_tag + R"(":1}}})");
    ASSERT_TRUE(v3) << v3.error().message;
    EXPECT_EQ(v3->optional.size(), 1u);
    EXPECT_FALSE(v3->optional[0].details.is_known());
    EXPECT_EQ(v3->required[0].name, "MATCHING_DATA");

    // A version 2 room has no requirement list of its own. Its requirements are derived from its
    // matching-id format and hashing algorithm, and the hashing property is the last required
    // entry.
    const std::string legacy = R"({"v2":{"id":"","name":"","mainPublisherEmail":"","mainAdvertiserEmail":"",)"
                               R"("publisherEmails":[],"advertiserEmails":[],"observerEmails":[],"agencyEmails":[],)"
                               R"("enableDownloadByPublisher":false,"enableDownloadByAdvertiser":false,)"
                               R"("enableDownloadByAgency":false,"enableOverlapInsights":false,)"
                               R"("enableAuditLogRetrieval":false,"enableDevComputations":false,)"
                               R"("authenticationRootCertificatePem":"","driverEnclaveSpecification":)" +
                               spec + R"(,"pythonEnclaveSpecification":)" + spec +
                               R"(,"matchingIdFormat":"EMAIL","hashMatchingIdWith":"SHA256_HEX"}})";
    auto flat = lookalike_media::read_requirements(legacy);
    ASSERT_TRUE(flat) << flat.error().message;
    EXPECT_EQ(json::to_text(flat->required.back()),
              R"({"name":"MATCHING_DATA_USER_ID_HASHING_ALGORITHM","details":{"type":"PROPERTY","value":"SHA256_HEX"}})");
    EXPECT_EQ(flat->optional.size(), 2u);

    // A version 3 room without `consumes` is refused, and the message ends with the position of
    // the read.
    auto bad = lookalike_media::read_requirements(R"({"v3":{"features":[],"compute":null}})");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "missing field `consumes` at line 1 column 36");
}
