// The RA-vazev envelope, the records of every compute version, creation requests and the
// version hooks of creation and compile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vob/ab_media/api.hpp"
#include "vob/ab_media/data_room.hpp"
#include "vob/ab_media/version_numbers.hpp"
#include "vob/ab_media/versions.hpp"
#include "support/versions.hpp"

namespace {

using namespace vob;
namespace ab = ab_media;
using test_versions::unknown_tag;

// The numbers of the oldest and the latest version directory.
constexpr int oldest_number = ab::oldest_version;
// Loops below run from oldest_number to latest_number inclusive, so each version directory is
// covered once; the latest one also supplies the compile error that every other version is
// compared against.
constexpr int latest_number = ab::latest_version;

// The same text fills both enclave specifications of every compute. It is already in written
// member order, so a compute built from it writes back character for character.
const std::string enclave = R"({"id":"e","attestationProtoBase64":"","workerProtocol":1})";

// The written form of a compute definition of `version`; `extra` goes before the rate limits.
std::string compute_v(int version, const std::string& extra = "") {
    // With no `extra`, the text is exactly what write produces for a compute of that version, so
    // tests can compare write output to it directly. For example, compute_v(5) starts
    // {"v5":{"id":"r" and ends with the two rate limits 604800 and 10.
    return R"({"v)" + std::to_string(version) +
           R"(":{"id":"r","name":"n","mainPublisherEmail":"p","mainAdvertiserEmail":"a","publisherEmails":["p"],)"
           R"("advertiserEmails":["a"],"observerEmails":[],"agencyEmails":[],"dataPartnerEmails":null,)"
           R"("matchingIdFormat":"STRING","hashMatchingIdWith":null,"modelEvaluation":null,)"
           R"("authenticationRootCertificatePem":"pem","driverEnclaveSpecification":)" +
           enclave + R"(,"pythonEnclaveSpecification":)" + enclave + extra +
           R"(,"rateLimitPublishDataWindowSeconds":604800,"rateLimitPublishDataNumPerWindow":10}})";
}

// Wraps a compute in the v0 envelope. The features keep the repeated "B" and their order, so a
// write that matches the input shows that features are neither sorted nor deduplicated.
std::string room(const std::string& compute) {
    return R"({"v0":{"features":["B","A","B"],"consumes":{"optional":[],"required":null},"compute":)" + compute + "}}";
}

// Each version's compute reads into the variant alternative whose index is the version, and
// writing it back gives the input text unchanged.
TEST(AbMediaEnvelope, EveryVersionReadsAndWritesBackUnchanged) {
    for (int v = oldest_number; v <= latest_number; ++v) {
        const std::string text = room(compute_v(v));
        auto read = ab::read(text);
        ASSERT_TRUE(read) << read.error().message;
        ASSERT_TRUE(read->inner().compute.is_known()) << v;
        // version_of returns the variant's version as unsigned, so the int loop counter is cast
        // before the comparison.
        EXPECT_EQ(version_frame::version_of(*read->inner().compute.get()), static_cast<unsigned>(v));
        // Byte equality here also checks member order, the repeated feature, and the null members
        // written for absent optionals.
        EXPECT_EQ(ab::write(*read), text) << v;
    }
}

// A compute that cannot be read does not fail the room. The envelope still reads, the compute
// becomes unknown, and it is written back as null.
TEST(AbMediaEnvelope, ComputesThatDoNotReadAreUnknownAndWrittenAsNull) {
    const std::string v7 = compute_v(7);
    // Cases: a null, a bare tag string, an empty object, an unknown tag, a tag in the wrong case,
    // an array, a number, two tags in one object, and members that do not read.
    for (const std::string& compute :
         {std::string("null"), std::string(R"("v7")"), std::string("{}"), R"({")" + unknown_tag + R"(":{}})",
          std::string(R"({"V7":{}})"), std::string("[1]"), std::string("12"),
          // both a v6 and a v7 member
          v7.substr(0, v7.size() - 1) + "," + compute_v(6).substr(1),
          // a required member missing, a rate limit out of range, a null rate limit
          std::string(R"({"v7":{"id":"r"}})"), compute_v(7, R"(,"rateLimitPublishDataNumPerWindow":-1)"),
          compute_v(3, R"(,"rateLimitPublishDataWindowSeconds":null)"),
          compute_v(7, R"(,"modelEvaluation":{"preScopeMerge":null,"postScopeMerge":[]})")}) {
        // The two-tag case joins the v7 text, minus its last brace, with the v6 text, minus its
        // first brace, giving {"v7":{...},"v6":{...}}.
        auto read = ab::read(room(compute));
        ASSERT_TRUE(read) << compute << ": " << read.error().message;
        // is_known is false for every listed case, including the single-member {"v7":{"id":"r"}}.
        EXPECT_FALSE(read->inner().compute.is_known()) << compute;
        // The written room always holds "compute":null, so the original compute text is not kept
        // in any form.
        EXPECT_EQ(ab::write(*read), room("null"));
    }
}

// One text covers the defaults of absent members, dropped unknown members, the array form with its
// optional tail, and optional members that are present.
TEST(AbMediaEnvelope, ComputeMembersDefaultsAndArrayForm) {
    // Without the rate limits: 604800 and 10, written back last.
    const std::string bare =
        R"({"v1":{"agencyEmails":[],"id":"r","name":"n","mainPublisherEmail":"p","mainAdvertiserEmail":"a",)"
        R"("publisherEmails":["p"],"advertiserEmails":["a"],"observerEmails":[],"matchingIdFormat":"STRING",)"
        R"("unknown":[{"x":1}],"authenticationRootCertificatePem":"pem","driverEnclaveSpecification":)" +
        enclave + R"(,"pythonEnclaveSpecification":)" + enclave + "}}";
    // `bare` has agencyEmails first, an unknown member, and no dataPartnerEmails,
    // hashMatchingIdWith, modelEvaluation or rate limits. It is written back in the fixed order of
    // compute_v(1), with nulls for the three optionals and the rate-limit defaults last.
    auto read = ab::read(room(bare));
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(ab::write(*read), room(compute_v(1)));

    // The array form: 15 elements take both defaults; 14 or 18 do not read.
    const std::string head = R"(["r","n","p","a",["p"],["a"],[],[],null,"STRING",null,null,"pem",)" + enclave + "," + enclave;
    // Tails give 15, 16, 17 and 18 elements. With 16 elements only the message count takes its
    // default of 10; with 18 the compute is unknown rather than the room failing.
    for (const auto& [tail, known] : std::vector<std::pair<std::string, bool>>{
             {"]", true}, {",604800]", true}, {",604800,10]", true}, {",604800,10,1]", false}}) {
        auto r = ab::read(room(R"({"v5":)" + head + tail + "}"));
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_EQ(r->inner().compute.is_known(), known) << tail;
        if (known) {
            // An array-form compute is written back in object form, identical to compute_v(5).
            EXPECT_EQ(ab::write(*r), room(compute_v(5)));
        }
    }
    // Cuts at the last ",<enclave>" so the python enclave specification is dropped, leaving 14
    // elements, one fewer than the smallest accepted length.
    const std::string short_head = head.substr(0, head.rfind("," + enclave));
    auto r = ab::read(room(R"({"v5":)" + short_head + "]}"));
    ASSERT_TRUE(r) << r.error().message;
    // Too short an array makes only the compute unknown; the room itself still reads, as the
    // assertion above shows.
    EXPECT_FALSE(r->inner().compute.is_known());

    // Present optional members and model evaluations are written back as read.
    std::string full = compute_v(7);
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {R"("dataPartnerEmails":null)", R"("dataPartnerEmails":["d","d"])"},
             {R"("hashMatchingIdWith":null)", R"("hashMatchingIdWith":"SHA256_HEX")"},
             {R"("modelEvaluation":null)",
              R"("modelEvaluation":{"postScopeMerge":["JACCARD"],"preScopeMerge":["ROC_CURVE","JACCARD"],"x":1})"}}) {
        // find locates the first occurrence of each `from` text; each one appears exactly once in
        // compute_v(7).
        full.replace(full.find(from), from.size(), to);
    }
    auto f = ab::read(room(full));
    ASSERT_TRUE(f) << f.error().message;
    ASSERT_TRUE(f->inner().compute.is_known());
    // Variant index 7 holds the v7 record because the alternative index equals the version number.
    const auto& c = std::get<7>(*f->inner().compute.get());
    // Repeated data-partner emails are kept as given, not deduplicated.
    EXPECT_EQ(c.data_partner_emails, (std::vector<std::string>{"d", "d"}));
    ASSERT_TRUE(c.model_evaluation);
    EXPECT_EQ(c.model_evaluation->pre_scope_merge.size(), 2u);
    // The expected text shows preScopeMerge written before postScopeMerge although the input had
    // them the other way round, and the unknown "x" member of modelEvaluation dropped.
    EXPECT_NE(ab::write(*f).find(R"("dataPartnerEmails":["d","d"],"matchingIdFormat":"STRING","hashMatchingIdWith":"SHA256_HEX",)"
                                 R"("modelEvaluation":{"preScopeMerge":["ROC_CURVE","JACCARD"],"postScopeMerge":["JACCARD"]},)"),
              std::string::npos)
        << ab::write(*f);
}

// Errors come back with the reader's message, including a 1-based line and column.
TEST(AbMediaEnvelope, ReadingErrors) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string consumes = R"("consumes":{"optional":[],"required":null})";
    // For "missing field `compute`", column 64 is the inner object's closing brace:
    // {"v0":{"features":[], is 21 characters and the consumes member 42 more, so the brace that
    // ends the inner object sits at 64.
    for (const Case& c : std::vector<Case>{
             {R"({"v1":{}})", "unknown variant `v1`, expected `v0` at line 1 column 5"},
             {R"("v0")", "invalid type: unit variant, expected newtype variant"},
             {R"("v9")", "unknown variant `v9`, expected `v0` at line 1 column 4"},
             {R"({"v0":{"features":[],)" + consumes + "}}", "missing field `compute` at line 1 column 64"},
             {R"({"v0":{"compute":null}})", "missing field `features` at line 1 column 22"},
             {R"({"v0":{"features":[],"features":[]}})", "duplicate field `features` at line 1 column 31"},
             {R"({"v0":[[],{"optional":[],"required":null}]})",
              "invalid length 2, expected struct AbMediaDcrInner with 3 elements at line 1 column 42"},
             {R"({"v0":7})", "invalid type: integer `7`, expected struct AbMediaDcrInner at line 1 column 7"},
             {room("null") + " x", "trailing characters at line 1 column 93"},
         }) {
        // Each case must fail the whole read, unlike a bad compute, which only becomes unknown.
        auto read = ab::read(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().message, c.message) << c.text;
    }
    // Members in any order, unknown members dropped, the array form, whitespace after the room.
    auto read = ab::read(R"( {"v0":{"compute":null,"extra":{"a":[1]},)" + consumes + R"(,"features":["X"]}} )" "\n");
    ASSERT_TRUE(read) << read.error().message;
    // Members are written in the fixed order features, consumes, compute, whatever order they were
    // read in.
    EXPECT_EQ(ab::write(*read), R"({"v0":{"features":["X"],)" + consumes + R"(,"compute":null}})");
    // The array form takes the three members by position and must compare equal to the object form
    // read above.
    auto array = ab::read(R"({"v0":[["X"],{"optional":[],"required":null},null]})");
    ASSERT_TRUE(array) << array.error().message;
    EXPECT_EQ(*array, *read);
}

// The creation request of `version`, object form, with the given members appended.
std::string create_v(int version, const std::string& extra = "") {
    // Every version gets the same 19 members with matchingIdFormat last; `extra` adds members
    // after it, so a later member can be supplied or repeated.
    return R"({"v)" + std::to_string(version) +
           R"(":{"id":"r","name":"n","mainPublisherEmail":"p","mainAdvertiserEmail":"a","publisherEmails":["p"],)"
           R"("advertiserEmails":["a"],"observerEmails":[],"agencyEmails":[],"enableDebugMode":false,)"
           R"("enableInsights":true,"enableLookalikeAudiences":false,"enableRemarketing":true,"enableDataPartner":false,)"
           R"("enableHideAbsoluteValuesFromInsights":false,"enableRuleBasedAudiences":true,)"
           R"("authenticationRootCertificatePem":"pem","driverEnclaveSpecification":)" +
           enclave + R"(,"pythonEnclaveSpecification":)" + enclave + R"(,"matchingIdFormat":"EMAIL")" + extra + "}}";
}

// The same request text reads under every version tag; each version takes only the members it
// declares.
TEST(AbMediaCreateRecords, ReadEveryVersionWithDefaults) {
    for (int v = oldest_number; v <= latest_number; ++v) {
        // Each version reads the same text, and version_of must report the tag's number.
        auto request = json::from_text<ab::CreateAbMediaDcr>(create_v(v));
        ASSERT_TRUE(request) << request.error().message;
        EXPECT_EQ(version_frame::version_of(*request), static_cast<unsigned>(v));
    }
    auto v7 = json::from_text<ab::CreateAbMediaDcr>(create_v(7));
    const auto& r = std::get<7>(*v7);
    // enableDropInvalidRows is absent from the text yet reads as true, while the absent optional
    // members read as none or false.
    EXPECT_TRUE(r.enable_drop_invalid_rows);
    EXPECT_TRUE(r.enable_insights);
    EXPECT_FALSE(r.model_evaluation);
    EXPECT_FALSE(r.enable_rate_limiting_on_publish_dataset);
    // The text "EMAIL" maps to the Email enumerator.
    EXPECT_EQ(r.matching_id_format, models::format_types::v0::FormatType::Email);
    // A version 0 request skips the later member; versions 2 to 7 read it, null refused.
    auto v0 = json::from_text<ab::CreateAbMediaDcr>(create_v(0, R"(,"enableDropInvalidRows":7)"));
    ASSERT_TRUE(v0) << v0.error().message;
    auto v2 = json::from_text<ab::CreateAbMediaDcr>(create_v(2, R"(,"enableDropInvalidRows":false)"));
    ASSERT_TRUE(v2) << v2.error().message;
    // Version 2 reads the member, so an explicit false overrides the default true.
    EXPECT_FALSE(std::get<2>(*v2).enable_drop_invalid_rows);
    // Optional members given as null read as none.
    auto nulls = json::from_text<ab::CreateAbMediaDcr>(create_v(
        4, R"(,"dataPartnerEmails":null,"modelEvaluation":null,"enableRateLimitingOnPublishDataset":null,)"
           R"("rateLimitPublishDataWindowSeconds":null,"rateLimitPublishDataNumPerWindow":null,)"
           R"("enableAdvertiserAudienceDownload":null,"hashMatchingIdWith":null)"));
    ASSERT_TRUE(nulls) << nulls.error().message;
    EXPECT_EQ(std::get<4>(*nulls), std::get<4>(*json::from_text<ab::CreateAbMediaDcr>(create_v(4))));
}

TEST(AbMediaCreateRecords, ReadingErrors) {
    // Twenty-six elements: the 16 positions of head16, five nulls, the certificate, two enclave
    // specifications, "EMAIL", and a final null.
    const std::string array26 = R"(["r","n","p","a",["p"],["a"],[],[],null,false,true,false,true,false,false,true,)"
                                R"(null,null,null,null,null,"pem",)" + enclave + "," + enclave + R"(,"EMAIL",null])";
    // 16 switches and members of a version 2+ array: positions 0 to 15.
    const std::string head16 = R"(["r","n","p","a",["p"],["a"],[],[],null,false,true,false,true,false,false,true)";
    struct Case {
        std::string text;
        std::string message;
    };
    // For an unknown tag, the column is the tag's length plus 3: the opening brace, the opening
    // quote, the tag, then the closing quote. A 5-character tag gives column 8.
    for (const Case& c : std::vector<Case>{
             {R"({")" + unknown_tag + R"(":{}})",
              "unknown variant `" + unknown_tag + "`, expected one of " +
                  test_versions::listed(oldest_number, latest_number) + " at line 1 column " +
                  std::to_string(unknown_tag.size() + 3)},
             {R"({"v7":{"name":"n"}})", "missing field `id` at line 1 column 18"},
             {R"({"v7":{"id":"r","id":"s"}})", "duplicate field `id` at line 1 column 20"},
             {R"({"v3":12})", "invalid type: integer `12`, expected struct CreateAbMediaV3 at line 1 column 8"},
             {create_v(7, R"(,"enableDropInvalidRows":null)"),
              "invalid type: null, expected a boolean at line 1 column 642"},
             {create_v(1, R"(,"rateLimitPublishDataNumPerWindow":4294967296)"),
              "invalid value: integer `4294967296`, expected u32 at line 1 column 659"},
             {R"({"v0":)" + array26.substr(0, array26.rfind(",null]")) + "]}",
              "invalid length 25, expected struct CreateAbMediaV0 with 26 elements at line 1 column 240"},
             {R"({"v6":)" + head16 + "]}",
              "invalid length 18, expected struct CreateAbMediaV6 with 27 elements at line 1 column 85"},
             {R"({"v6":)" + head16 + ",false,null]}",
              "invalid length 18, expected struct CreateAbMediaV6 with 27 elements at line 1 column 96"},
             {R"({"v0":)" + array26.substr(0, array26.size() - 1) + ",null]}", "trailing characters at line 1 column 246"},
         }) {
        auto read = json::from_text<ab::CreateAbMediaDcr>(c.text);
        ASSERT_FALSE(read) << c.text;
        // Errors are passed through CompileError::from before their message is compared.
        EXPECT_EQ(error::CompileError::from(read.error()).message, c.message) << c.text;
    }
    auto array = json::from_text<ab::CreateAbMediaDcr>(R"({"v0":)" + array26 + "}");
    ASSERT_TRUE(array) << array.error().message;
    // In the full 26-element array, the matching format at position 24 reads as Email, as it does
    // in the object form.
    EXPECT_EQ(std::get<0>(*array).matching_id_format, models::format_types::v0::FormatType::Email);
}

// Every version's hooks reach its compiler: creation stores the compute under the version's tag,
// and compile meets the same first error in every version (these enclave specifications hold no
// attestation specification).
TEST(AbMediaHooks, EveryVersionReachesItsCompiler) {
    // The latest version's compile error is taken once and serves as the expected message for
    // every version.
    auto latest = ab_media::Rooms::compile_serialized(room(compute_v(latest_number)));
    ASSERT_FALSE(latest);
    for (int v = oldest_number; v <= latest_number; ++v) {
        auto created = ab_media::Rooms::create_serialized(create_v(v));
        ASSERT_TRUE(created) << created.error().message;
        // Creation must store the compute under the request's own tag, with id as its first
        // member.
        EXPECT_NE(created->find(R"("compute":{"v)" + std::to_string(v) + R"(":{"id":"r")"), std::string::npos) << *created;
        auto compiled = ab_media::Rooms::compile_serialized(room(compute_v(v)));
        ASSERT_FALSE(compiled);
        // An identical message for each version shows that each version's compile is reached and
        // stops at the same first check.
        EXPECT_EQ(compiled.error().message, latest.error().message) << v;
    }
    auto unknown = ab_media::Rooms::compile_serialized(room(R"({")" + unknown_tag + R"(":{}})"));
    ASSERT_FALSE(unknown);
    // An unknown compute reaches compile but is refused with its own message.
    EXPECT_EQ(unknown.error().message, "Unknown media insights computation definition");
}

}  // namespace

namespace {

// Upgrading from any version must reach the latest one with the same member values, features and
// consumes.
TEST(AbMediaUpgrade, EveryVersionReachesTheLatestWithTheSameMembers) {
    const std::string features = R"({"v0":{"features":["ENABLE_DEBUG_MODE","X"],"consumes":{"optional":[{"name":"F","details":{"type":"SUPPORTED"}}],"required":null},"compute":)";
    std::string latest_compute = compute_v(latest_number);
    // 24 is the length of "dataPartnerEmails":null, quotes included. The non-null value shows the
    // member is carried through every upgrade step.
    latest_compute.replace(latest_compute.find(R"("dataPartnerEmails":null)"), 24, R"("dataPartnerEmails":["d"])");
    for (int v = oldest_number; v <= latest_number; ++v) {
        std::string compute = latest_compute;
        // Position 2 follows {" and the next quote ends the tag, so only the tag is replaced: for
        // a latest tag "v7" and v = 3, the two characters "v7" become "v3".
        compute.replace(2, latest_compute.find('"', 2) - 2, "v" + std::to_string(v));
        auto room = ab_media::Rooms::read_for_upgrade(features + compute + "}}");
        ASSERT_TRUE(room) << room.error().message;
        // The room is moved into the conversion, which returns the latest form or an error.
        auto latest = ab::convert_any_to_latest(std::move(*room));
        ASSERT_TRUE(latest) << latest.error().message;
        EXPECT_EQ(ab::write(*latest), features + latest_compute + "}}") << v;
    }
    // A room whose compute is null reads for upgrade, but converting it is refused.
    auto unknown = ab_media::Rooms::read_for_upgrade(room("null"));
    ASSERT_TRUE(unknown);
    auto refused = ab::convert_any_to_latest(std::move(*unknown));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Cannot convert an unknown compute payload to a next version");
    // Reading errors of the upgrade come in the reader's debug form.
    auto broken = ab_media::Rooms::read_for_upgrade("{\"v0\":");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message, R"(Error("EOF while parsing a value", line: 1, column: 6))");
}

// The features and the consumer requirements read even though {"v9":1} is not a valid compute.
TEST(AbMediaRoomQueries, FeaturesAndRequirementsWhateverTheCompute) {
    const std::string consumes =
        R"({"optional":[],"required":{"and":[{"has":{"name":"A","details":{"type":"SUPPORTED"}}}]}})";
    const std::string text = R"({"v0":{"features":["B","A","B"],"consumes":)" + consumes + R"(,"compute":{"v9":1}}})";
    auto features = ab_media::Rooms::get_features_serialized(text);
    ASSERT_TRUE(features) << features.error().message;
    // Features come back in stored order, with the repeated "B" kept.
    EXPECT_EQ(*features, (std::vector<std::string>{"B", "A", "B"}));
    auto requirements = ab_media::Rooms::get_requirements_serialized(text);
    ASSERT_TRUE(requirements) << requirements.error().message;
    // The requirements text comes back exactly as it appears in the room.
    EXPECT_EQ(*requirements, consumes);
    auto read = ab_media::Rooms::read_consumer_requirements(text);
    ASSERT_TRUE(read) << read.error().message;
    // Writing the read requirements reproduces the same text, so reading and writing them loses
    // nothing.
    EXPECT_EQ(json::to_text(*read), consumes);
    auto refused = ab_media::Rooms::get_features_serialized(text + "x");
    ASSERT_FALSE(refused);
    // The appended "x" sits just after the last character of `text`, at column text.size() + 1.
    EXPECT_EQ(refused.error().message, "trailing characters at line 1 column " + std::to_string(text.size() + 1));
}

}  // namespace

namespace {

// What every version's creation keeps of its request: the 17 shared members, the rate limits
// filled with their defaults when the request has none.
TEST(AbMediaCreateRecords, ComputeOfARequest) {
    // A per-window count of 0 is accepted in a creation request; it is kept, not replaced by the
    // default 10.
    const std::string limits = R"(,"rateLimitPublishDataWindowSeconds":60,"rateLimitPublishDataNumPerWindow":0)";
    const std::string partners = R"(,"dataPartnerEmails":["d"],"hashMatchingIdWith":"SHA256_HEX")";
    struct Case {
        std::string extra;
        std::string written;  // the compute, written
    };
    // Takes its text by value and replaces the first occurrence of each pair in turn; every `from`
    // is expected to be present.
    const auto swapped = [](std::string text, const std::vector<std::pair<std::string, std::string>>& swaps) {
        for (const auto& [from, to] : swaps) text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The creation requests use "EMAIL", so the expected compute differs from compute_v(7) only in
    // its matching format.
    const std::string defaults = swapped(compute_v(7), {{R"("matchingIdFormat":"STRING")", R"("matchingIdFormat":"EMAIL")"}});
    // "604800," occurs only as the window value, so it alone becomes "60,".
    const std::string given = swapped(defaults, {{"604800,", "60,"},
                                                 {R"("rateLimitPublishDataNumPerWindow":10)", R"("rateLimitPublishDataNumPerWindow":0)"},
                                                 {R"("dataPartnerEmails":null)", R"("dataPartnerEmails":["d"])"},
                                                 {R"("hashMatchingIdWith":null)", R"("hashMatchingIdWith":"SHA256_HEX")"}});
    // One case leaves out the rate limits and partners and expects the defaults; the other gives
    // all four and expects them kept.
    for (const Case& c : std::vector<Case>{{"", defaults}, {limits + partners, given}}) {
        auto request = json::from_text<ab::CreateAbMediaDcr>(create_v(7, c.extra));
        ASSERT_TRUE(request) << request.error().message;
        // The room has features {"F"} and empty requirements, which are written as "optional":[]
        // and "required":null.
        auto room = ab::room_of<7>({"F"}, {}, ab_media::records::compute_of(std::get<7>(*request)));
        EXPECT_EQ(ab::write(room), R"({"v0":{"features":["F"],"consumes":{"optional":[],"required":null},"compute":)" +
                                       c.written + "}}");
    }
}

}  // namespace
