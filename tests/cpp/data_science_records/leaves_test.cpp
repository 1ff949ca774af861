/*
 * Checks how leaf-node records are read from JSON and written back. check_cases pairs each input
 * text with either the expected rewritten text or the expected error message. Records can be read
 * from the object form or from the positional array form, and every successful case expects the
 * object form with camelCase keys. The expected errors carry the line and column where reading
 * stopped.
 */
#include <gtest/gtest.h>

#include "outcome.hpp"
#include "vob/data_science/shared/records/leaf_sqlite_post.hpp"

namespace {

using namespace vob::data_science::shared;
using dsr::check_cases;

// A full table leaf already in written form, so reading and writing it must give the same text
// back.
constexpr std::string_view table_leaf =
    R"({"isRequired":true,"kind":{"table":{"columns":[{"name":"age","dataFormat":{"isNullable":false,)"
    R"("dataType":"integer"},"validation":{"name":"age","formatType":"INTEGER","allowNull":false}}],)"
    R"("validationNode":{"staticContentSpecificationId":"driver-spec","pythonSpecificationId":"python-spec",)"
    R"("validation":{"allowEmpty":false},"dropInvalidRows":false}}}})";

// kind must be an object holding exactly one of raw or table, and a raw leaf ignores whatever it
// contains. In array form the fields come in order, isRequired then kind, and a table's validation
// node is a four-element array whose trailing null leaves dropInvalidRows out.
TEST(LeafRecords, LeafNodeV2) {
    check_cases<LeafNodeV2>({
        {table_leaf, table_leaf},
        {R"({"isRequired":false,"kind":{"raw":{}}})", R"({"isRequired":false,"kind":{"raw":{}}})"},
        // A raw leaf reads from any object or an empty array and is written {}.
        {R"({"kind":{"raw":[ ]},"isRequired":true})", R"({"isRequired":true,"kind":{"raw":{}}})"},
        {R"({"isRequired":true,"kind":{"raw":{"anything":[1,2]}}})", R"({"isRequired":true,"kind":{"raw":{}}})"},
        {R"([true,{"table":[[],["s","p",{},null]]}])",
         R"({"isRequired":true,"kind":{"table":{"columns":[],"validationNode":{"staticContentSpecificationId":"s",)"
         R"("pythonSpecificationId":"p","validation":{}}}}})"},
        {R"({"isRequired":true,"kind":{"raw":null}})",
         "invalid type: null, expected struct RawLeafNode at line 1 column 37"},
        {R"({"isRequired":true,"kind":{"raw":[1]}})", "trailing characters at line 1 column 35"},
        {R"({"isRequired":true,"kind":"raw"})",
         "invalid type: unit variant, expected newtype variant at line 1 column 32"},
        {R"({"isRequired":true,"kind":{"Raw":{}}})",
         "unknown variant `Raw`, expected `raw` or `table` at line 1 column 32"},
        {R"({"isRequired":true,"kind":{"raw":{},"table":{}}})", "expected value at line 1 column 35"},
        {R"({"isRequired":true,"kind":{}})", "expected value at line 1 column 28"},
        {R"({"isRequired":true,"kind":[]})", "expected value at line 1 column 27"},
        {R"({"isRequired":true,"kind":{"raw":{})", "EOF while parsing an object at line 1 column 35"},
        {"{}", "missing field `isRequired` at line 1 column 2"},
        {R"([true])", "invalid length 1, expected struct LeafNodeV2 with 2 elements at line 1 column 6"},
        {R"("leaf")", "invalid type: string \"leaf\", expected struct LeafNodeV2 at line 1 column 6"},
    });
}

constexpr std::string_view validation_node_start =
    R"({"staticContentSpecificationId":"s","pythonSpecificationId":"p","validation":{"allowEmpty":true})";

// Builds a validation node with tail placed before the closing brace. For example, an empty tail
// gives the start followed by "}".
std::string validation_node(std::string_view tail) {
    return std::string(validation_node_start) + std::string(tail) + "}";
}

TEST(LeafRecords, ValidationNodeV2) {
    // The array form needs all four positions, and the last may be null. Unknown keys such as
    // extra are dropped. validation is required and may not be null.
    check_cases<ValidationNodeV2>({
        // dropInvalidRows is left out when absent, never written as null.
        {validation_node(""), validation_node("")},
        {validation_node(R"(,"dropInvalidRows":null)"), validation_node("")},
        {validation_node(R"(,"dropInvalidRows":false)"), validation_node(R"(,"dropInvalidRows":false)")},
        {validation_node(R"(,"dropInvalidRows":true,"extra":{"a":1})"), validation_node(R"(,"dropInvalidRows":true)")},
        {R"(["s","p",{"numRows":{"atLeast":1}},null])",
         R"({"staticContentSpecificationId":"s","pythonSpecificationId":"p","validation":{"numRows":{"atLeast":1}}})"},
        {R"(["s","p",{}])", "invalid length 3, expected struct ValidationNodeV2 with 4 elements at line 1 column 12"},
        {validation_node(R"(,"dropInvalidRows":"yes")"),
         "invalid type: string \"yes\", expected a boolean at line 1 column 120"},
        {R"({"staticContentSpecificationId":"s","pythonSpecificationId":"p"})",
         "missing field `validation` at line 1 column 64"},
        {R"({"staticContentSpecificationId":"s","pythonSpecificationId":"p","validation":null})",
         "invalid type: null, expected struct TableValidationV0 at line 1 column 81"},
    });
}

TEST(LeafRecords, TableLeafAndColumns) {
    // Columns may be given as arrays of name, data format and validation, and each array needs all
    // three. formatType accepts only the upper-case names, so float is refused with the list of
    // accepted names.
    check_cases<TableLeafNodeV2>({
        {R"({"columns":[],"validationNode":["s","p",{},true]})",
         R"({"columns":[],"validationNode":{"staticContentSpecificationId":"s","pythonSpecificationId":"p",)"
         R"("validation":{},"dropInvalidRows":true}})"},
        {R"({"columns":[["c",[true,"float"],{"formatType":"FLOAT","allowNull":true,"hashWith":"SHA256_HEX"}]],)"
         R"("validationNode":["s","p",{},null]})",
         R"({"columns":[{"name":"c","dataFormat":{"isNullable":true,"dataType":"float"},)"
         R"("validation":{"formatType":"FLOAT","allowNull":true,"hashWith":"SHA256_HEX"}}],)"
         R"("validationNode":{"staticContentSpecificationId":"s","pythonSpecificationId":"p","validation":{}}})"},
        {R"({"columns":[{"name":"c","dataFormat":[true,"float"]}],"validationNode":["s","p",{},null]})",
         "missing field `validation` at line 1 column 52"},
        {R"({"columns":[["c",[true,"float"]]]})",
         "invalid length 2, expected struct TableLeafNodeColumnV2 with 3 elements at line 1 column 32"},
        {R"({"columns":[]})", "missing field `validationNode` at line 1 column 14"},
        {R"([[]])", "invalid length 1, expected struct TableLeafNodeV2 with 2 elements at line 1 column 4"},
        {R"(1)", "invalid type: integer `1`, expected struct TableLeafNodeV2 at line 1 column 1"},
        {R"({"columns":[["c",[true,"float"],{"formatType":"float","allowNull":true}]]})",
         "unknown variant `float`, expected one of `STRING`, `INTEGER`, `FLOAT`, `EMAIL`, `DATE_ISO8601`, "
         "`PHONE_NUMBER_E164`, `HASH_SHA256_HEX` at line 1 column 53"},
    });
}

}  // namespace
