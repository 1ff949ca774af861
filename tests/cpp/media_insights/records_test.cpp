// The media-insights envelope, the version records, the model-evaluation settings and the
// consumer requirements with their compatibility test.
#include <gtest/gtest.h>

#include <string>

#include "vob/media_insights/api.hpp"
#include "vob/media_insights/data_room.hpp"
#include "vob/media_insights/version_numbers.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "support/versions.hpp"

namespace {

using namespace vob;
using media_insights::MediaInsightsDcr;
using test_versions::unknown_tag;

// The numbers of the oldest and the latest version directory.
constexpr int oldest_number = media_insights::oldest_version;
// Every test loops from the oldest number up to this one inclusive, so adding a version directory
// widens the loops with no other edits.
constexpr int latest_number = media_insights::latest_version;

// One enclave object is used for both the driver and the Python enclave specifications inside each
// payload.
const std::string enclave = R"({"id":"e","attestationProtoBase64":"","workerProtocol":1})";

// Builds a compute payload tagged "v<version>", such as {"v3":{...}}, with every member in the
// order the writer emits, so round trips can be compared as text. `extra` is placed after
// pythonEnclaveSpecification and before the two rate-limit fields.
std::string compute_v(int version, const std::string& extra = "") {
    // Only version 2 and later carry dataPartnerEmails: compute_v(1) omits it and compute_v(2)
    // writes "dataPartnerEmails":null.
    std::string partners = version >= 2 ? R"("dataPartnerEmails":null,)" : "";
    return R"({"v)" + std::to_string(version) +
           R"(":{"id":"r","name":"n","mainPublisherEmail":"p","mainAdvertiserEmail":"a","publisherEmails":["p"],)"
           R"("advertiserEmails":["a"],"observerEmails":[],"agencyEmails":[],)" +
           partners +
           R"("matchingIdFormat":"STRING","hashMatchingIdWith":null,"modelEvaluation":null,)"
           R"("authenticationRootCertificatePem":"pem","driverEnclaveSpecification":)" +
           enclave + R"(,"pythonEnclaveSpecification":)" + enclave + extra +
           R"(,"rateLimitPublishDataWindowSeconds":604800,"rateLimitPublishDataNumPerWindow":10}})";
}

std::string room(const std::string& compute) {
    // The features list is unsorted and repeats "B", so an unchanged write-back also shows that
    // order and duplicates are kept; required is null.
    return R"({"v0":{"features":["B","A","B"],"consumes":{"optional":[],"required":null},"compute":)" + compute + "}}";
}

TEST(MediaInsightsEnvelope, EveryVersionReadsAndWritesBackUnchanged) {
    for (int v = oldest_number; v <= latest_number; ++v) {
        const std::string text = room(compute_v(v));
        auto read = media_insights::read(text);
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_TRUE(read->inner().compute.is_known()) << v;
        EXPECT_EQ(media_insights::write(*read), text) << v;
    }
}

// A bad compute never fails the envelope. The cases are: null, a bare string, an empty object, an
// unknown tag, a known tag with an empty body, a tag in the wrong case, an array, a v5 body that
// repeats rateLimitPublishDataNumPerWindow (first as -1), and a v5 object that also carries a "v4"
// tag.
TEST(MediaInsightsEnvelope, ComputesThatDoNotReadAreUnknownAndWrittenAsNull) {
    for (const std::string& compute :
         {std::string("null"), std::string(R"("v5")"), std::string("{}"), R"({")" + unknown_tag + R"(":{}})",
          std::string(R"({"v3":{}})"), std::string(R"({"V5":{}})"), std::string("[1]"),
          compute_v(5, R"(,"rateLimitPublishDataNumPerWindow":-1)"),
          compute_v(5).substr(0, compute_v(5).size() - 1) + R"(,"v4":{}})"}) {
        auto read = media_insights::read(room(compute));
        ASSERT_TRUE(read) << compute << ": " << read.error().message;
        EXPECT_FALSE(read->inner().compute.is_known()) << compute;
        // The whole compute becomes null, while features and consumes are still written as read.
        EXPECT_EQ(media_insights::write(*read), room("null"));
    }
}

// Errors in the envelope itself do fail the read. Only message prefixes are compared, so any
// position suffix is allowed.
TEST(MediaInsightsEnvelope, ReadingErrors) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {R"({"v1":{}})", "unknown variant `v1`, expected `v0`"},
        {R"({"v0":{"features":[],"consumes":{"optional":[]}}})", "missing field `compute`"},
        {R"({"v0":{"consumes":{"optional":[]},"compute":null}})", "missing field `features`"},
        {R"({"v0":{"features":[],"features":[],"consumes":{"optional":[]},"compute":null}})",
         "duplicate field `features`"},
        {R"({"v0":[[]]})", "invalid length 1, expected struct MediaInsightsDcrInner with 3 elements"},
        {R"({"v0":1})", "invalid type: integer `1`, expected struct MediaInsightsDcrInner"},
    };
    for (const auto& c : cases) {
        auto read = media_insights::read(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_TRUE(read.error().message.starts_with(c.message)) << c.text << " gave " << read.error().message;
    }
    // v0 also reads as a positional array of [features, consumes, compute], and the trailing space
    // after the closing brace is accepted.
    auto array_form = media_insights::read(R"({"v0":[["X"],{"optional":[]},null]} )");
    ASSERT_TRUE(array_form);
    EXPECT_EQ(array_form->inner().features, std::vector<std::string>{"X"});
}

TEST(MediaInsightsEnvelope, CreationTagsAndUnbuiltVersions) {
    auto bad = media_insights::Rooms::create_serialized(R"({")" + unknown_tag + R"(":{}})");
    ASSERT_FALSE(bad);
    // The message lists every accepted tag from oldest to latest, followed by a position.
    EXPECT_TRUE(bad.error().message.starts_with("unknown variant `" + unknown_tag + "`, expected one of " +
                                                test_versions::listed(oldest_number, latest_number) + " at "))
        << bad.error().message;
    // A known tag with an empty body reports the first missing member, `id`.
    auto missing = media_insights::Rooms::create_serialized(R"({"v2":{}})");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message.starts_with("missing field `id`"));
}

// Upgrading steps through each version, so the v1 payload, for example, ends as the latest payload
// with dataPartnerEmails filled as null.
TEST(MediaInsightsUpgrade, StepsEveryVersionToTheLatestKeepingMembers) {
    for (int v = oldest_number; v <= latest_number; ++v) {
        auto read = media_insights::read(room(compute_v(v)));
        ASSERT_TRUE(read);
        auto upgraded = media_insights::convert_any_to_latest(std::move(*read));
        ASSERT_TRUE(upgraded);
        EXPECT_EQ(media_insights::write(*upgraded), room(compute_v(latest_number))) << v;
    }
    auto unknown = media_insights::read(room("null"));
    auto refused = media_insights::convert_any_to_latest(std::move(*unknown));
    ASSERT_FALSE(refused);
    // An unknown compute cannot be upgraded, and the exact message is checked.
    EXPECT_EQ(refused.error().message, "Cannot convert an unknown compute payload to a next version");
}

// Each metric reads either as a bare name or as {"NAME":null}, and unknown fields such as "x" are
// skipped. It is written with preScopeMerge first and every metric as a bare name.
TEST(ModelEvaluation, ReadsNamesAndNullObjectsWritesNames) {
    using media::ModelEvaluationConfig;
    auto config = json::from_text<ModelEvaluationConfig>(
        R"({"postScopeMerge":[{"JACCARD":null},"JACCARD"],"preScopeMerge":[],"x":1})");
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_EQ(json::to_text(*config), R"({"preScopeMerge":[],"postScopeMerge":["JACCARD","JACCARD"]})");
    const std::pair<const char*, const char*> failures[] = {
        {R"({"postScopeMerge":[]})", "missing field `preScopeMerge`"},
        {R"({"preScopeMerge":["roc_curve"],"postScopeMerge":[]})",
         "unknown variant `roc_curve`, expected one of `ROC_CURVE`, `DISTANCE_TO_EMBEDDING`, `JACCARD`"},
        {R"([[]])", "invalid length 1, expected struct ModelEvaluationConfig with 2 elements"},
        {R"({"preScopeMerge":null,"postScopeMerge":[]})", "invalid type: null, expected a sequence"},
        {R"({"preScopeMerge":[{"JACCARD":{}}],"postScopeMerge":[]})", "invalid type: map, expected unit"},
    };
    for (const auto& [text, message] : failures) {
        auto r = json::from_text<ModelEvaluationConfig>(text);
        ASSERT_FALSE(r) << text;
        EXPECT_TRUE(r.error().message.starts_with(message)) << text << " gave " << r.error().message;
    }
}

}  // namespace
