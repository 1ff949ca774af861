// The data-lab envelope and compute records: reading (object and array forms, Unknown computes),
// writing, and the reading errors of the compute records.
#include <gtest/gtest.h>

#include <string>

#include "vob/data_lab/data_lab.hpp"
#include "vob/data_lab/statistics/config.hpp"
#include "vob/data_lab/version_numbers.hpp"
#include "support/versions.hpp"

namespace {

using namespace vob;
using data_lab::DataLab;

// An enclave specification shared by both enclave members of the compute record. Its attestation
// and protocol values are fixed so that written text can be compared character for character.
const std::string spec = R"({"id":"e","attestationProtoBase64":"AA==","workerProtocol":1})";
// The compute record's members in the order the writer emits them, without braces. Cases splice
// members out of it or replace the hashing algorithm's null by searching for substrings, and the
// two enclave specifications end it.
const std::string members =
    R"("id":"lab","name":"Lab","publisherEmail":"p@x","numEmbeddings":3,"matchingIdFormat":"EMAIL",)"
    R"("matchingIdHashingAlgorithm":null,"authenticationRootCertificatePem":"PEM",)"
    R"("driverEnclaveSpecification":)" + spec + R"(,"pythonEnclaveSpecification":)" + spec;
// The canonical object form. Reading it and writing it back must give exactly this text, which
// every round-trip expectation relies on.
const std::string record = "{" + members + "}";
// An empty provides member reused in every envelope. The column numbers in the envelope error
// texts depend on its length, so changing it shifts them.
const std::string provides = R"({"optional":[],"required":[]})";

// Wraps a compute value in a version-0 envelope, members in written order. The default features
// keep a duplicate and an unsorted pair, and the round-trip expectations show both are written
// back unchanged rather than deduplicated or sorted.
std::string lab(const std::string& compute, const std::string& features = R"(["B","A","B"])") {
    return R"({"v0":{"features":)" + features + R"(,"provides":)" + provides + R"(,"compute":)" + compute + "}}";
}

// Parses the text, reads a version-V compute record from it, and returns either that record
// written back as text or the reading error prefixed by "error: ". One string comparison therefore
// checks both success and the exact error.
template <unsigned V>
std::string read_compute(const std::string& text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value) << text;
    auto compute = json::from_value<data_lab::records::DataLabCompute<V>>(*value);
    return compute ? json::to_text(*compute) : "error: " + compute.error().message;
}

TEST(DataLabComputeRecord, ReadingAndWriting) {
    // The members in reverse order with the hashing algorithm left out. It also carries "ID" and
    // "extra" as unknown members; "ID" must be skipped and not taken for "id".
    const std::string without_hashing =
        R"({"pythonEnclaveSpecification":)" + spec + R"(,"driverEnclaveSpecification":)" + spec +
        R"(,"authenticationRootCertificatePem":"PEM","matchingIdFormat":"EMAIL","numEmbeddings":3,)"
        R"("publisherEmail":"p@x","name":"Lab","ID":1,"extra":{"any":[null]},"id":"lab"})";
    // The array form: the nine members by position in written order, reading to the same record.
    const std::string array = R"(["lab","Lab","p@x",3,"EMAIL",null,"PEM",)" + spec + "," + spec + "]";
    struct Case {
        std::string text;
        std::string expected;
    };
    // In the hashing case, find("null") hits only the algorithm's null, and +5 skips "null," so
    // "SHA256_HEX", takes its place. 18446744073709551615 is 2^64-1, the largest u64, and it is
    // accepted along with empty strings. Any float is refused, even the integral 1e3, as are
    // negatives and strings. An 8-element array and a 10-element array give differently worded
    // length errors.
    const Case cases[] = {
        {record, record},
        // Any order, unknown members skipped (names compared exactly), the hashing algorithm absent.
        {without_hashing, record},
        {array, record},
        {R"({)" + members.substr(0, members.find("null")) + R"("SHA256_HEX",)" +
             members.substr(members.find("null") + 5) + "}",
         R"({)" + members.substr(0, members.find("null")) + R"("SHA256_HEX",)" + members.substr(members.find("null") + 5) +
             "}"},
        {R"({"numEmbeddings":18446744073709551615,)" + members.substr(members.find("\"matchingIdFormat")) + R"(,"id":"","name":"","publisherEmail":""})",
         R"({"id":"","name":"","publisherEmail":"","numEmbeddings":18446744073709551615,)" +
             members.substr(members.find("\"matchingIdFormat")) + "}"},
        {R"({"numEmbeddings":-1})", "error: invalid value: integer `-1`, expected u64"},
        {R"({"numEmbeddings":1.5})", "error: invalid type: floating point `1.5`, expected u64"},
        {R"({"numEmbeddings":1e3})", "error: invalid type: floating point `1000.0`, expected u64"},
        {R"({"numEmbeddings":"3"})", "error: invalid type: string \"3\", expected u64"},
        {R"({"id":"a","id":"a"})", "error: duplicate field `id`"},
        {R"({"id":"a"})", "error: missing field `name`"},
        {R"(["lab","Lab","p@x",3,"EMAIL",null,"PEM",)" + spec + "]",
         "error: invalid length 8, expected struct DataLabComputeV15 with 9 elements"},
        {R"(["lab","Lab","p@x",3,"EMAIL",null,"PEM",)" + spec + "," + spec + ",1]",
         "error: invalid length 10, expected 9 elements in sequence"},
        {"null", "error: invalid type: null, expected struct DataLabComputeV15"},
    };
    // Every case is read as version 15, which is why the expected errors name DataLabComputeV15.
    for (const Case& c : cases) EXPECT_EQ(read_compute<15>(c.text), c.expected) << c.text;
    // Every version's record has the same shape; only its name differs.
    EXPECT_EQ(read_compute<0>(record), record);
    // A scalar is neither form, and the error names the version-0 struct.
    EXPECT_EQ(read_compute<0>("1"), "error: invalid type: integer `1`, expected struct DataLabComputeV0");
}

TEST(DataLabEnvelope, ComputesOfEveryVersionReadAndWriteBack) {
    for (unsigned v = data_lab::oldest_version; v <= data_lab::latest_version; ++v) {
        // Each version's compute is tagged "vN" with the same record inside. It must read as
        // known, report version N, and write back to the identical envelope text.
        const std::string text = lab(R"({"v)" + std::to_string(v) + R"(":)" + record + "}");
        auto read = data_lab::read(text);
        ASSERT_TRUE(read) << read.error().message;
        ASSERT_TRUE(read->inner().compute.is_known()) << v;
        EXPECT_EQ(version_frame::version_of(*read->inner().compute.get()), static_cast<unsigned>(v));
        EXPECT_EQ(data_lab::write(*read), text);
    }
}

TEST(DataLabEnvelope, ComputesThatDoNotReadAreUnknownAndWrittenAsNull) {
    // Each value fails as a compute: null, a bare tag, an empty object, an unknown tag, a
    // capitalised tag, an incomplete record, an array, two tags at once, and a number. The
    // envelope still reads, and the compute becomes Unknown.
    for (const std::string& compute :
         {std::string("null"), std::string(R"("v15")"), std::string("{}"), R"({")" + test_versions::unknown_tag + R"(":)" + record + "}",
          std::string(R"({"V15":)" + record + "}"), std::string(R"({"v15":{"id":"x"}})"), std::string("[1]"),
          std::string(R"({"v15":)" + record + R"(,"v14":)" + record + "}"), std::string("3")}) {
        auto read = data_lab::read(lab(compute));
        ASSERT_TRUE(read) << compute << ": " << read.error().message;
        EXPECT_FALSE(read->inner().compute.is_known()) << compute;
        // An Unknown compute is written as null, so its original text is not kept.
        EXPECT_EQ(data_lab::write(*read), lab("null"));
    }
}

TEST(DataLabEnvelope, FormsAndReadingErrors) {
    const std::string compute = R"({"v15":)" + record + "}";
    // Successful cases are compared with this written form, which has a single feature.
    const std::string written = lab(compute, R"(["A"])");
    struct Case {
        std::string text;
        std::string expected;  // the written data lab, or the error
    };
    // Envelope reads accept any member order, skip unknown members such as "comment", take a
    // three-element array form, and ignore surrounding whitespace. In the trailing case the
    // written text fills columns 1..n, the space is n+1, and so "x" is at n+2. A second variant
    // key after a complete v0 is refused.
    const Case cases[] = {
        {R"({"v0":{"compute":)" + compute + R"(,"comment":1,"provides":)" + provides + R"(,"features":["A"]}})", written},
        {R"({"v0":[["A"],)" + provides + "," + compute + "]}", written},
        {" \n" + written + " \t\r\n", written},
        {written + " x", "trailing characters at line 1 column " + std::to_string(written.size() + 2)},
        {R"({"v0":{"features":["A"],"provides":)" + provides + R"(,"compute":null},"v1":{}})",
         "expected value at line 1 column 80"},
        {R"({"v1":{}})", "unknown variant `v1`, expected `v0` at line 1 column 5"},
        {R"("v0")", "invalid type: unit variant, expected newtype variant"},
        {R"({"v0":[["A"],)" + provides + "]}", "invalid length 2, expected struct DataLabV0 with 3 elements at line 1 column 43"},
        {R"({"v0":{"features":["A"],"provides":{"optional":[]},"compute":null}})", "missing field `required` at line 1 column 50"},
    };
    for (const Case& c : cases) {
        auto read = data_lab::read(c.text);
        // On success the read envelope is written back, so success and failure share one expected
        // string.
        EXPECT_EQ(read ? data_lab::write(*read) : read.error().message, c.expected) << c.text;
    }
}

TEST(DataLabEnclaveSpecification, WorkerProtocolIsAnUnsigned32BitNumber) {
    // The worker protocol's bounds: 0 and 2^32-1 read, while 2^32 and -1 do not.
    for (const auto& [protocol, ok] : {std::pair{"0", true}, {"4294967295", true}, {"4294967296", false}, {"-1", false}}) {
        auto read = json::from_text<data_lab::EnclaveSpecification>(
            std::string(R"({"id":"e","attestationProtoBase64":"","workerProtocol":)") + protocol + "}");
        EXPECT_EQ(read.has_value(), ok) << protocol;
    }
}

TEST(DataLabStatisticsConfig, AbsentDatasetsAreNullAndPathsEscaped) {
    // Only the users dataset is set. The other three are written as null, in a fixed member order.
    data_lab::statistics::DataLabConfigV1 config{.dataset_users = {"/input/matching/dataset.parquet"}};
    EXPECT_EQ(data_lab::statistics::write_config(config),
              R"({"dataset_users":{"path":"/input/matching/dataset.parquet"},"dataset_segments":null,)"
              R"("dataset_demographics":null,"dataset_embeddings":null})");
    // A quote and a backslash in a path are written with backslash escapes.
    config.dataset_embeddings = {"a\"b\\c"};
    EXPECT_EQ(data_lab::statistics::write_config(config),
              R"({"dataset_users":{"path":"/input/matching/dataset.parquet"},"dataset_segments":null,)"
              R"("dataset_demographics":null,"dataset_embeddings":{"path":"a\"b\\c"}})");
    const std::string names[] = {"matching", "segments"};
    // One mount per name, in order. The second mount's path is its name, and its dependency is
    // that name with "_validation" appended.
    const auto mounts = data_lab::statistics::validated_dataset_mount_points(names);
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[1].path, "segments");
    EXPECT_EQ(mounts[1].dependency, "segments_validation");
    EXPECT_TRUE(data_lab::statistics::validated_dataset_mount_points({}).empty());
}

}  // namespace
