// Reading time grows linearly with the input: ten megabytes of each shape that could make a
// reader quadratic (long keys, long texts, escapes, many members, many elements, repeated keys,
// many lines before an error, many fields and entries) are read well within a generous bound.
// A quadratic path would take hours on these inputs, so the bound only has to be far above the
// linear time under the sanitizers.
//
// Repeated nested protobuf messages are the one shape kept at one megabyte: an empty element
// costs two bytes of input but a whole message in memory (about a hundred times more), so memory,
// not time, limits that shape; the time per element is the same.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "proto/bytes.hpp"
#include "vob/base/base64.hpp"
#include "vob/base/hex.hpp"
#include "vob/json/json.hpp"
#include "vob/models/enclave_specification.hpp"
#include "vob/models/feature.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/messages/attestation.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/proto/messages/gcg.hpp"

namespace {

namespace json = vob::json;
namespace proto = vob::proto;
using proto::testkit::framed;
using namespace std::string_view_literals;

// Each input reaches at least this size. Inputs built from whole pieces may run slightly past it.
constexpr std::size_t ten_mb = 10 * 1024 * 1024;
// The bound applies to each shape's read on its own, not to the whole run.
constexpr double bound_seconds = 30.0;

// `piece` repeated until the text holds at least `size` bytes, and how many times that is.
std::size_t times(std::string_view piece, std::size_t size = ten_mb) { return (size + piece.size() - 1) / piece.size(); }
// times rounds up. For example, a 2-byte piece with size 5 gives 3 pieces, or 6 bytes. Reserving
// one extra piece covers that overshoot.
std::string fill(std::string_view piece, std::size_t size = ten_mb) {
    std::string out;
    out.reserve(size + piece.size());
    for (std::size_t i = times(piece, size); i > 0; --i) out += piece;
    return out;
}

// Pieces numbered from 0, "<prefix>0<suffix>,<prefix>1<suffix>,...", up to about ten megabytes,
// and how many.
struct Numbered {
    std::string text;
    std::size_t count = 0;
};
// The loop stops once the text reaches ten_mb, so the last piece may pass it by a few bytes, which
// the 64 reserved bytes cover. count is raised after each appended piece, so it ends equal to the
// number of pieces.
Numbered numbered(std::string_view prefix, std::string_view suffix) {
    Numbered out;
    out.text.reserve(ten_mb + 64);
    for (; out.text.size() < ten_mb; ++out.count) {
        // A comma goes before every piece but the first, so the text can be wrapped in braces as
        // an object's members.
        if (out.count > 0) out.text += ',';
        out.text += prefix;
        out.text += std::to_string(out.count);
        out.text += suffix;
    }
    return out;
}

// Map entries of ExecuteComputeRequest.parameters with the keys k0, k1, ...
std::string map_entries() {
    std::string out;
    // Each entry wraps only its framed key text, and the whole run is framed once more for
    // decode_length_prefixed.
    for (std::size_t i = 0; out.size() < ten_mb; ++i) out += "\x2a" + framed("\x0a" + framed("k" + std::to_string(i)));
    return framed(out);
}

// Uses the same wording as value_members, so the expected and actual outcomes compare as text.
std::string members(std::size_t n) { return std::to_string(n) + " members"; }

struct Shape {
    const char* name;
    std::string input;
    // Reads the input and says what came of it (checked against `expected`).
    std::function<std::string(const std::string&)> read;
    std::string expected;
};

using Spec = vob::models::enclave::EnclaveSpecificationV0;
const std::string spec_fields = R"("attestationProtoBase64":"","workerProtocol":1)";

// Any success collapses to "read", so only a failure shows its message.
template <class T>
std::string json_outcome(const std::string& text) {
    const auto r = json::from_text<T>(text);
    return r ? "read" : r.error().display();
}

// Reports the decoded id's length in bytes. This checks that escapes and multi-byte text decode to
// the expected size, not merely that they are accepted.
std::string spec_id_size(const std::string& text) {
    const auto r = json::from_text<Spec>(text);
    return r ? "id of " + std::to_string(r->id.size()) + " bytes" : r.error().display();
}

// Every input given to this is a top-level object or array. It counts an object's members or an
// array's elements.
std::string value_members(const std::string& text) {
    const auto r = json::parse(text);
    if (!r) return r.error().display();
    return std::to_string(r->as_object() ? r->as_object()->size() : r->as_array()->size()) + " members";
}

template <class T>
std::string proto_outcome(const std::string& bytes) {
    const auto r = proto::decode_length_prefixed<T>(bytes);
    return r ? "decoded" : r.error().display();
}

std::vector<Shape> shapes() {
    // Each repeat decodes to 7 bytes, so the expectation on the escaped text is 7 *
    // times(escapes).
    const std::string_view escapes = "\\n\\u00e9\\ud83d\\ude00";  // 1 + 2 + 4 bytes read
    // Each unknown member's value holds a list with an object inside, so skipping covers nested
    // values.
    const Numbered unknown = numbered("\"k", "\":[1,{\"a\":null}]");
    const Numbered keys = numbered("\"k", "\":0");
    const std::string_view element = "[1.5e3,-2,\"x\",null,true],";
    const std::string_view number = "123456789012345678901234567890.5e-3,";
    const std::string_view flag = "{\"name\":\"n\",\"details\":{\"type\":\"SUPPORTED\"}},";
    std::vector<Shape> s;
    // JSON
    s.push_back({"a long unknown key", "{\"" + fill("k") + "\":1,\"id\":\"a\"," + spec_fields + "}",
                 json_outcome<Spec>, "read"});
    // The key starts like the known key id but is not it, so it must be skipped as unknown and the
    // real id after it read.
    s.push_back({"a long known-looking key", "{\"" + fill("id") + "\":1,\"id\":\"a\"," + spec_fields + "}",
                 json_outcome<Spec>, "read"});
    s.push_back({"a long key in a map", "{\"" + fill("k") + "\":1}", json_outcome<std::map<std::string, int>>, "read"});
    // An 8-byte piece divides ten_mb evenly, so the id is exactly ten_mb bytes. The 5-byte
    // multi-byte piece below divides it evenly too.
    s.push_back({"a long text", "{\"id\":\"" + fill("abcdefgh") + "\"," + spec_fields + "}", spec_id_size,
                 "id of " + std::to_string(ten_mb) + " bytes"});
    s.push_back({"a long text of escapes", "{\"id\":\"" + fill(escapes) + "\"," + spec_fields + "}", spec_id_size,
                 "id of " + std::to_string(7 * times(escapes)) + " bytes"});
    s.push_back({"a long text of multi-byte characters",
                 "{\"id\":\"" + fill("\xc3\xa9\xe2\x82\xac") + "\"," + spec_fields + "}", spec_id_size,
                 "id of " + std::to_string(ten_mb) + " bytes"});
    s.push_back({"a long skipped text of escapes",
                 "{\"x\":\"" + fill("\\\"\\u1234") + "\",\"id\":\"a\"," + spec_fields + "}", json_outcome<Spec>,
                 "read"});
    s.push_back({"many unknown members of a record", "{" + unknown.text + ",\"id\":\"a\"," + spec_fields + "}",
                 json_outcome<Spec>, "read"});
    s.push_back({"many members of a value", "{" + keys.text + "}", value_members, members(keys.count)});
    // The text holds times pieces plus one final key, and the expected count is times + 1. So a
    // Value keeps every occurrence of a repeated key as a member.
    s.push_back({"one key repeated in a value", "{" + fill("\"k\":0,") + "\"k\":0}", value_members,
                 members(times("\"k\":0,") + 1)});
    s.push_back({"many keys of a map", "{" + keys.text + "}", json_outcome<std::map<std::string, int>>, "read"});
    s.push_back({"one key repeated in a map", "{" + fill("\"k\":0,") + "\"k\":0}",
                 json_outcome<std::map<std::string, int>>, "read"});
    // The final [] closes the list after the last piece's trailing comma and adds one more
    // element, hence times + 1.
    s.push_back({"many elements", "[" + fill(element) + "[]]", value_members, members(times(element) + 1)});
    s.push_back({"many numbers of many digits", "[" + fill(number) + "0]", value_members, members(times(number) + 1)});
    // The whole input is one number and is refused. The error is reported at column ten_mb, the
    // position of its last digit.
    s.push_back({"a number of ten million digits", fill("7"), json_outcome<json::Value>,
                 "number out of range at line 1 column " + std::to_string(ten_mb)});
    s.push_back({"a fraction of ten million digits", "0." + fill("0") + "1", json_outcome<double>, "read"});
    s.push_back({"many requirement flags",
                 "{\"optional\":[" + fill(flag) + "{\"name\":\"n\",\"details\":null}],\"required\":[]}",
                 json_outcome<vob::models::feature::Requirements>, "read"});
    // The input is ten_mb newlines, so "x" sits on line ten_mb + 1 at column 1. The reader counts
    // lines across the whole text.
    s.push_back({"many lines before an error", fill("\n") + "x", json_outcome<json::Value>,
                 "expected value at line " + std::to_string(ten_mb + 1) + " column 1"});
    // After the newlines the record expects a key and finds 1, reported on that same line.
    s.push_back({"many lines before an error inside a record", "{\"id\":\"a\"," + fill("\n") + "1}", json_outcome<Spec>,
                 "key must be a string at line " + std::to_string(ten_mb + 1) + " column 1"});
    // Protobuf
    s.push_back({"a long text field", framed("\x0a" + framed(fill("abcdefgh"))),
                 proto_outcome<proto::data_room::DataRoom>, "decoded"});
    s.push_back({"a long text of multi-byte characters",
                 framed("\x0a" + framed(fill("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"))),
                 proto_outcome<proto::data_room::DataRoom>, "decoded"});
    // The message does not describe these fields, so each occurrence is skipped. The cost per
    // occurrence must not grow with the fields before it.
    s.push_back({"many unknown fields", framed(fill("\x78\x01\x7d\x00\x00\x00\x00\x7a\x00"sv)),
                 proto_outcome<proto::data_room::DataRoom>, "decoded"});
    // The same field occurs again and again. Each occurrence must cost the same however many came
    // before.
    s.push_back({"one text field repeated", framed(fill("\x0a\x03" "abc")), proto_outcome<proto::data_room::DataRoom>,
                 "decoded"});
    s.push_back({"many repeated texts", framed(fill("\x12\x03" "abc")),
                 proto_outcome<proto::gcg::ExecuteComputeRequest>, "decoded"});
    s.push_back({"many map entries", map_entries(), proto_outcome<proto::gcg::ExecuteComputeRequest>, "decoded"});
    // Every occurrence of the optional message field merges into one message, as the shape's name
    // says.
    s.push_back({"one optional message repeated (merged)", framed(fill("\x22\x02\x0a\x00"sv)),
                 proto_outcome<proto::data_room::DataRoom>, "decoded"});
    s.push_back({"a oneof switching case", framed(fill("\x22\x02\x0a\x00\x22\x02\x12\x00"sv)),
                 proto_outcome<proto::data_room::DataRoom>, "decoded"});
    // Each two-byte piece is one empty element inside the single framed list field.
    s.push_back({"many nested elements (one megabyte)", framed("\x2a" + framed(fill("\x0a\x00"sv, 1024 * 1024))),
                 proto_outcome<proto::data_room::DataRoom>, "decoded"});
    // Hexadecimal and base64
    s.push_back({"a long hexadecimal text", fill("0123456789abcdefABCDEF"),
                 [](const std::string& t) { return vob::base::decode_hex(t) ? "decoded" : "refused"; }, "decoded"});
    // The 20-character piece is a multiple of 4, so the filled text stays whole groups of four.
    // The 22-character hex piece likewise keeps whole digit pairs.
    s.push_back({"a long base64 text", fill("QUJDREVGR0hJSktMTU5P"),
                 [](const std::string& t) { return vob::base::decode_base64(t) ? "decoded" : "refused"; }, "decoded"});
    return s;
}

TEST(LinearTime, TenMegabytesOfEveryShapeReadInBoundedTime) {
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        // Only the read is timed. shapes() has already built every input before the loop starts.
        const auto start = std::chrono::steady_clock::now();
        const std::string outcome = shape.read(shape.input);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(outcome, shape.expected);
        // A slow shape reports its input size next to the time.
        EXPECT_LT(seconds, bound_seconds) << shape.input.size() << " bytes";
    }
}

}  // namespace
