// A small room of every node kind for the node compiler tests, written as JSON the way users
// write it, and helpers to compile one node into a fresh element list.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "../validation/decoded.hpp"
#include "vob/data_science/node_model/node_compiler.hpp"
#include "vob/data_science/v9/version.hpp"
#include "vob/json/json.hpp"
#include "vob/proto/codec.hpp"

namespace v9f {

namespace v9 = vob::data_science::node_model;
namespace dr = vob::proto::data_room;
namespace json = vob::json;
using vob::validation::testing::describe;
using vob::validation::testing::describe_all;
using vob::validation::testing::ids_of;

// Parses one node from JSON. On a parse error it records a non-fatal failure that shows the error
// and the text, then returns a default node so the test can go on and report further mismatches.
inline v9::NodeV9 node(std::string_view text) {
    auto read = json::from_text<v9::NodeV9>(text);
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().display()) << "\n" << text;
    return read ? *read : v9::NodeV9{};
}

// {"id":id,"name":name,"kind":{"computation":{"kind":{kind: payload}}}}
inline std::string computation(std::string_view id, std::string_view name, std::string_view kind,
                               std::string_view payload) {
    // Pastes id, name, kind and payload in without escaping, so they must not contain quotes. The
    // payload must already be JSON text for the kind's body.
    return R"({"id":")" + std::string(id) + R"(","name":")" + std::string(name) +
           R"(","kind":{"computation":{"kind":{")" + std::string(kind) + R"(":)" + std::string(payload) + "}}}}";
}

inline std::string raw_leaf(std::string_view id, std::string_view name, bool required = true) {
    // The required flag goes into isRequired, and the leaf kind is always raw.
    return R"({"id":")" + std::string(id) + R"(","name":")" + std::string(name) +
           R"(","kind":{"leaf":{"isRequired":)" + (required ? "true" : "false") + R"(,"kind":{"raw":{}}}}})";
}

// A table leaf with two columns; `validation_node_tail` is appended inside "validationNode".
inline std::string table_leaf(std::string_view id, std::string_view name, std::string_view python = "python",
                              std::string_view validation_node_tail = "") {
    // Column a has a validation entry with a name, while column b's entry has none. Tests that
    // check the compiled validation config rely on this difference. The tail goes right after
    // "validation":{} and so must begin with a comma, as in `,"dropInvalidRows":true`.
    return R"({"id":")" + std::string(id) + R"(","name":")" + std::string(name) +
           R"(","kind":{"leaf":{"isRequired":true,"kind":{"table":{"columns":[)"
           R"({"name":"a","dataFormat":{"isNullable":false,"dataType":"integer"},"validation":{"name":"a","formatType":"INTEGER","allowNull":false}},)"
           R"({"name":"b","dataFormat":{"isNullable":true,"dataType":"string"},"validation":{"formatType":"STRING","allowNull":true}}],)"
           R"("validationNode":{"staticContentSpecificationId":"driver","pythonSpecificationId":")" +
           std::string(python) + R"(","validation":{})" + std::string(validation_node_tail) + "}}}}}}";
}

inline std::string scripting(std::string_view id, std::string_view name, std::string_view language,
                             std::string_view dependencies, std::string_view additional = "[]",
                             std::string_view tail = "") {
    // The language is raw JSON, such as `{"python":{}}` or `"r"`. The dependencies and additional
    // scripts are JSON arrays, and the tail must start with a comma to add optional fields. The
    // main script is always main.py with content "x = 1", and logs are enabled on error only.
    return computation(id, name, "scripting",
                       R"({"staticContentSpecificationId":"driver","scriptingSpecificationId":"python","scriptingLanguage":)" +
                           std::string(language) +
                           R"(,"output":"/output","mainScript":{"name":"main.py","content":"x = 1"},"additionalScripts":)" +
                           std::string(additional) + R"(,"dependencies":)" + std::string(dependencies) +
                           R"(,"enableLogsOnError":true,"enableLogsOnSuccess":false)" + std::string(tail) + "}");
}

inline std::string environment(std::string_view id, std::string_view driver = "driver",
                               std::string_view python = "python") {
    // The node is named after its id. The default specification ids match entries of
    // specifications(), so passing an unknown id here makes that specification lookup fail.
    return computation(id, id, "environment",
                       R"({"kind":{"python":{"staticContentSpecificationId":")" + std::string(driver) +
                           R"(","scriptingSpecificationId":")" + std::string(python) +
                           R"(","requirementsTxtContent":"numpy==1.0\n"}}})");
}

// Nodes every test room holds: r (raw leaf "R"), t (table leaf "T"), q (SQL "Q" over t),
// s (Python scripting "S" over r), m (match "M" of r and t), e (environment).
inline std::vector<std::string> base_nodes() {
    // Any extra node may refer to these ids. For example, q's table "tt" maps to t, s reads r, and
    // m matches r against t with a JSON-logic query passed in as a string.
    return {
        raw_leaf("r", "R"),
        table_leaf("t", "T"),
        computation("q", "Q", "sql",
                    R"({"specificationId":"sql","statement":"SELECT 1","dependencies":[{"tableName":"tt","nodeId":"t"}]})"),
        scripting("s", "S", R"({"python":{}})", R"(["r"])"),
        computation("m", "M", "match",
                    R"({"staticContentSpecificationId":"driver","specificationId":"python","output":"","dependencies":["r","t"],"config":"{\"query\":{\"==\":[{\"var\":\"R.id\"},{\"var\":\"T.id\"}]}}","enableLogsOnError":false,"enableLogsOnSuccess":true})"),
        environment("e"),
    };
}

inline v9::WorkerProtocols specifications() {
    // Maps a specification id to its protocol version. The version appears in descriptions after
    // the id, for example python maps to 3 and shows as "python/3".
    return {{"driver", 2}, {"python", 3}, {"sql", 4}, {"sink", 5}, {"synth", 6}};
}

struct Room {
    v9::NodeMap nodes;
    // Each Room starts with its own copy of the specifications, so a test may erase one without
    // affecting other rooms.
    v9::WorkerProtocols specifications = v9f::specifications();
};

// The base nodes and `extra`, by id.
inline Room room(std::initializer_list<std::string> extra = {}) {
    Room out;
    auto texts = base_nodes();
    // Extra nodes go after the base nodes, and insert_or_assign lets a later text with the same id
    // replace an earlier one. An extra node can therefore override a base node.
    texts.insert(texts.end(), extra.begin(), extra.end());
    for (const auto& text : texts) {
        auto read = node(text);
        out.nodes.insert_or_assign(read.id, read);
    }
    return out;
}

struct Compiled {
    // Elements stay in place when the result is an error, which lets tests check what was appended
    // before the failure.
    vob::error::Result<void> result;
    std::vector<dr::ConfigurationElement> elements;

    // Returns "(succeeded)" on success, so a test that expected an error prints a readable
    // mismatch instead of failing on error().
    std::string error() const { return result ? "(succeeded)" : result.error().message; }
};

// Compiles the node `id` of `r` into an empty list, as version 9 compiles it.
inline Compiled compile(const Room& r, const std::string& id, bool force_spark = false) {
    Compiled out;
    // r.nodes.at throws if `id` is not in the room. The compilation appends to out.elements and
    // looks up both specifications and other nodes in the room.
    out.result = v9::add_node_configuration_elements(
        r.nodes.at(id), v9::NodeCompilation{vob::data_science::v9::policy, out.elements, r.specifications, r.nodes,
                                            force_spark});
    return out;
}

// Compiles `text` (added to the base room) into an empty list.
inline Compiled compile_node(const std::string& text, Room r = room()) {
    // The room is taken by value, so adding the node changes only this copy. A text reusing a base
    // id replaces that base node for this one compile.
    auto read = node(text);
    r.nodes.insert_or_assign(read.id, read);
    return compile(r, read.id);
}

inline const dr::ComputeNodeBranch& branch(const dr::ConfigurationElement& element) {
    // A static empty branch is returned when the element is not a branch, after the expectation
    // has recorded the failure, so callers can keep reading fields.
    static const dr::ComputeNodeBranch none;
    const auto* found = vob::validation::testing::branch_of(element);
    EXPECT_NE(found, nullptr) << element.id;
    return found ? *found : none;
}

// The worker configuration of a branch element, decoded.
template <class T>
T config_of(const dr::ConfigurationElement& element) {
    // The branch's config holds a length-prefixed encoded message. On a decode failure a default T
    // is returned after a non-fatal failure.
    auto decoded = vob::proto::decode_length_prefixed<T>(branch(element).config);
    EXPECT_TRUE(decoded.has_value()) << element.id;
    return decoded ? *decoded : T{};
}

inline std::string content_of(const dr::ConfigurationElement& element) {
    return vob::validation::testing::content_of(element);
}

}  // namespace v9f
