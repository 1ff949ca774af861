// The JSON reader's bounds on outside text: 127 open arrays and objects at once are read and the
// 128th fails on every reading path, and values skipped under unknown keys are walked without
// recursion and without a depth limit, so no text can exhaust the stack.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/models/enclave_specification.hpp"
#include "vob/models/feature.hpp"
#include "vob/models/validation_config.hpp"

namespace {

namespace json = vob::json;

// A record that nests itself through a list: {"c":[{"c":[...]}]} opens two levels per record.
struct Tree {
    std::vector<Tree> c;
};
constexpr auto describe(json::For<Tree>) { return json::record<Tree>("Tree", json::defaulted("c", &Tree::c)); }

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// `depth` open arrays and objects in all: the text and where it sits in its document.
struct Shape {
    const char* name;
    std::function<std::string(std::size_t depth)> text;
    std::function<std::string(std::string_view)> read;  // "" or the error's display form
};

template <class T>
std::string read_as(std::string_view text) {
    const auto r = json::from_text<T>(text);
    return r ? std::string() : r.error().display();
}

const std::string enclave_fields = R"("id":"e","attestationProtoBase64":"","workerProtocol":1)";

const Shape shapes[] = {
    {"nested lists as a value", [](std::size_t d) { return repeat("[", d) + repeat("]", d); }, read_as<json::Value>},
    {"nested objects as a value",
     [](std::size_t d) { return repeat(R"({"a":)", d) + "1" + repeat("}", d); }, read_as<json::Value>},
    {"a record nesting itself",
     [](std::size_t d) {
         // d odd: (d - 1) / 2 records with their lists, then an empty record.
         return d % 2 ? repeat(R"({"c":[)", d / 2) + "{}" + repeat("]}", d / 2)
                      : repeat(R"({"c":[)", d / 2 - 1) + R"({"c":[]})" + repeat("]}", d / 2 - 1);
     },
     read_as<Tree>},
    {"nested lists as a typed list",
     [](std::size_t d) { return repeat("[", d) + repeat("]", d); },
     read_as<std::vector<std::vector<std::vector<std::vector<json::Value>>>>>},
    {"a raw value inside a record",
     [](std::size_t d) { return R"({"raw":)" + repeat("[", d - 1) + repeat("]", d - 1) + "}"; },
     read_as<std::map<std::string, json::Value>>},
    {"details of a requirement flag (read whole, then interpreted)",
     [](std::size_t d) { return R"({"name":"n","details":)" + repeat("[", d - 1) + repeat("]", d - 1) + "}"; },
     read_as<vob::models::feature::RequirementFlag>},
    {"a validation configuration (adjacently tagged, read whole)",
     [](std::size_t d) {
         return R"({"version":"v0","config":)" + repeat(R"({"x":)", d - 1) + "1" + repeat("}", d - 1) + "}";
     },
     read_as<vob::models::validation_config::ValidationConfig>},
};

TEST(JsonBounds, Depth127IsReadAndDepth128FailsOnEveryPath) {
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const std::string at_limit = s.read(s.text(127));
        // A path may refuse the value for its type, never for its depth.
        EXPECT_EQ(at_limit.find("recursion limit exceeded"), std::string::npos) << at_limit;
        const std::string beyond = s.read(s.text(128));
        EXPECT_TRUE(beyond.starts_with("recursion limit exceeded at line 1 column ")) << beyond;
    }
    // Where the value's type allows it, the deepest text reads in full.
    EXPECT_EQ(read_as<json::Value>(shapes[0].text(127)), "");
    EXPECT_EQ(read_as<json::Value>(shapes[1].text(127)), "");
    EXPECT_EQ(read_as<Tree>(shapes[2].text(127)), "");
    EXPECT_EQ(read_as<Tree>(shapes[2].text(126)), "");
    EXPECT_EQ(read_as<vob::models::feature::RequirementFlag>(shapes[5].text(127)), "");
}

TEST(JsonBounds, FarTooDeepTextFailsAtTheLimitWithoutRecursing) {
    const std::string deep = repeat("[", 1'000'000);
    EXPECT_EQ(read_as<json::Value>(deep), "recursion limit exceeded at line 1 column 128");
    // The 128th level is the list of the 64th record, at its sixth byte.
    EXPECT_EQ(read_as<Tree>(repeat(R"({"c":[)", 500'000)), "recursion limit exceeded at line 1 column 384");
}

// An unknown key's value is checked for syntax only: a million levels pass, in lists, objects and
// both mixed, before and after the known keys, and an unclosed one fails at its end.
TEST(JsonBounds, SkippedValuesOfAnyDepthDoNotRecurse) {
    constexpr std::size_t million = 1'000'000;
    const std::string lists = repeat("[", million) + repeat("]", million);
    const std::string objects = repeat(R"({"k":)", million) + "null" + repeat("}", million);
    const std::string mixed = repeat(R"([{"k":)", million / 2) + "0" + repeat("}]", million / 2);
    using Spec = vob::models::enclave::EnclaveSpecificationV0;
    for (const std::string* skipped : {&lists, &objects, &mixed}) {
        for (const bool first : {true, false}) {
            const std::string text = first ? R"({"unknown":)" + *skipped + "," + enclave_fields + "}"
                                           : "{" + enclave_fields + R"(,"unknown":)" + *skipped + "}";
            const auto r = json::from_text<Spec>(text);
            ASSERT_TRUE(r.has_value()) << r.error().display();
            EXPECT_EQ(r->id, "e");
        }
    }
    const auto unclosed = json::from_text<Spec>(R"({"unknown":)" + repeat("[", million));
    ASSERT_FALSE(unclosed.has_value());
    EXPECT_EQ(unclosed.error().display(), "EOF while parsing a list at line 1 column 1000011");
    const auto unclosed_object = json::from_text<Spec>(R"({"unknown":)" + repeat(R"({"k":)", million));
    ASSERT_FALSE(unclosed_object.has_value());
    EXPECT_EQ(unclosed_object.error().display(), "EOF while parsing a value at line 1 column 5000011");
}

}  // namespace
