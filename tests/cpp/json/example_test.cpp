// A worked example of declaring records, a plain enumeration and a union, as the families do.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vob/json/json.hpp"

namespace example {

namespace json = vob::json;

// Read and written as the exact item names, so case matters: "aws" is refused in a test below.
enum class S3Provider { Aws, Gcs };
constexpr auto describe(json::For<S3Provider>) {
    return json::enumeration("S3Provider", json::item(S3Provider::Aws, "Aws"),
                             json::item(S3Provider::Gcs, "Gcs"));
}

struct S3Sink {
    std::string specification_id;
    std::string endpoint;
    std::string region;
    std::string credentials_dependency_id;
    std::string upload_dependency_id;
    S3Provider s3_provider = S3Provider::Aws;
    friend bool operator==(const S3Sink&, const S3Sink&) = default;
};
constexpr auto describe(json::For<S3Sink>) {
    using T = S3Sink;
    // Fields are written in this order whatever the input order, and the record name appears in
    // errors. The two defaulted fields may be missing from the input and are still written.
    return json::record<T>("S3SinkComputationNode",
                           json::required("specificationId", &T::specification_id),
                           json::required("endpoint", &T::endpoint),
                           json::defaulted("region", &T::region),
                           json::required("credentialsDependencyId", &T::credentials_dependency_id),
                           json::required("uploadDependencyId", &T::upload_dependency_id),
                           json::defaulted("s3Provider", &T::s3_provider));
}

struct Files {
    std::vector<std::string> names;
    friend bool operator==(const Files&, const Files&) = default;
};
struct All {
    friend bool operator==(const All&, const All&) = default;
};
// A union over std::variant; `all` is declared with an empty content list.
struct ZipInputDataType : std::variant<All, std::vector<std::string>> {
    using variant::variant;
};
constexpr auto describe(json::For<ZipInputDataType>) {
    // Externally tagged: one key names the alternative. "files" is picked by variant index 1 and
    // holds the name list.
    return json::tagged<ZipInputDataType>("ZipInputDataType", json::empty_tuple<All>("all"),
                                          json::newtype<1>("files"));
}

struct Dataset {
    std::string name;
    std::optional<std::string> description;     // written as null when absent
    std::optional<std::uint64_t> quota;         // left out when absent
    ZipInputDataType input;
    friend bool operator==(const Dataset&, const Dataset&) = default;
};
constexpr auto describe(json::For<Dataset>) {
    using T = Dataset;
    // Only name and input must be present in the input.
    return json::record<T>("Dataset", json::required("name", &T::name),
                           json::optional("description", &T::description),
                           json::optional_omitted("quota", &T::quota),
                           json::required("input", &T::input));
}

}  // namespace example

namespace {

using namespace example;
namespace json = vob::json;

TEST(JsonExample, RecordReadsAndWritesBack) {
    // Keys come out of order, and an unknown key with nested content is skipped. The missing
    // region and s3Provider take their defaults.
    const auto sink = json::from_text<S3Sink>(
        R"({"endpoint":"e","specificationId":"s","credentialsDependencyId":"c",
            "uploadDependencyId":"u","unknown":[1,{"x":2}]})");
    ASSERT_TRUE(sink.has_value()) << sink.error().display();
    EXPECT_EQ(sink->s3_provider, S3Provider::Aws);
    // Written back in declaration order, with the defaults filled in.
    EXPECT_EQ(json::to_text(*sink),
              R"({"specificationId":"s","endpoint":"e","region":"","credentialsDependencyId":"c",)"
              R"("uploadDependencyId":"u","s3Provider":"Aws"})");
}

TEST(JsonExample, RecordErrorsNameTheRecord) {
    // A JSON array is read as the record's fields by position; the error names the record and its
    // six fields.
    EXPECT_EQ(json::from_text<S3Sink>(R"(["spec","endpoint"])").error().display(),
              "invalid length 3, expected struct S3SinkComputationNode with 6 elements at line 1 "
              "column 19");
    // Any other JSON type is refused, again naming the record.
    EXPECT_EQ(json::from_text<S3Sink>("7").error().display(),
              "invalid type: integer `7`, expected struct S3SinkComputationNode at line 1 column 1");
    // The column is where the bad string ends.
    EXPECT_EQ(json::from_text<S3Sink>(R"({"s3Provider":"aws"})").error().display(),
              "unknown variant `aws`, expected `Aws` or `Gcs` at line 1 column 19");
}

TEST(JsonExample, UnionAndOptionalFields) {
    const auto d = json::from_text<Dataset>(R"({"name":"n","input":{"files":["a.csv"]}})");
    ASSERT_TRUE(d.has_value()) << d.error().display();
    // A missing description is written as null and a missing quota is left out; the union keeps
    // its one-key form.
    EXPECT_EQ(json::to_text(*d), R"({"name":"n","description":null,"input":{"files":["a.csv"]}})");
    auto all = *d;
    all.input = All{};
    all.quota = 5;
    // With quota set, it is written in field order, and the unit alternative as "all":[].
    EXPECT_EQ(json::to_text(all), R"({"name":"n","description":null,"quota":5,"input":{"all":[]}})");
    // Reading the written text gives back an equal value.
    EXPECT_EQ(json::from_text<Dataset>(json::to_text(all)), all);
    // A bare tag string is refused for an alternative that needs content.
    EXPECT_EQ(json::from_text<Dataset>(R"({"name":"n","input":"files"})").error().display(),
              "invalid type: unit variant, expected newtype variant at line 1 column 28");
}

}  // namespace
