/*
 * Checks how the synthetic-data node records are read from JSON and written back: the computation
 * node, its columns, the column data format and the mask-type enum. Each check_cases pair holds an
 * input text and then either the text the record is written back as or the reader's error message,
 * position included. The cases show that records are read from objects with keys in any order or
 * from positional arrays, and are always written as objects with keys in one fixed order. The mask
 * and primitive data types also carry fixed numbers, which the last two tests pin down.
 */
#include <gtest/gtest.h>

#include "outcome.hpp"
#include "vob/data_science/shared/records/synthetic.hpp"

namespace {

using namespace vob::data_science::shared;
using dsr::check_cases;

// A full node with both column shapes: a named, non-nullable string column and an unnamed,
// nullable integer column. It is already in the written form and key order, so it must come back
// unchanged.
constexpr std::string_view example =
    R"({"staticContentSpecificationId":"static-spec","synthSpecificationId":"synth-spec","columns":[)"
    R"({"index":0,"name":"email","shouldMaskColumn":true,"dataFormat":{"isNullable":false,"dataType":"string"},"maskType":"email"},)"
    R"({"index":1,"name":null,"shouldMaskColumn":false,"dataFormat":{"isNullable":true,"dataType":"integer"},"maskType":"genericNumber"}],)"
    R"("dependency":"customers-table","outputOriginalDataStatistics":false,"epsilon":1.0,"enableLogsOnError":true,)"
    R"("enableLogsOnSuccess":false})";

// The epsilon text is spliced in raw, not quoted, so the same builder can try numbers, null and
// quoted strings. With no columns and a fixed prefix, the epsilon value sits at the same place in
// every case, which is why the error columns barely differ.
std::string node_with_epsilon(std::string_view epsilon) {
    return std::string(R"({"staticContentSpecificationId":"st","synthSpecificationId":"sy","columns":[],)"
                       R"("dependency":"d","outputOriginalDataStatistics":true,"epsilon":)") +
           std::string(epsilon) + R"(,"enableLogsOnError":false,"enableLogsOnSuccess":false})";
}

TEST(SyntheticRecords, SyntheticDataComputationNode) {
    // 1e40 is above the largest finite 32-bit float (about 3.4e38), so this text tests the refusal
    // of out-of-range values.
    const std::string huge = node_with_epsilon("1e40");
    // Worked numbers: "2" is written back as "2.0", and "0.123456789" becomes "0.12345679", the
    // digits of the nearest float. The positional array form lists the eight members in written
    // order, accepts the integer 1 as epsilon and writes it as 1.0. Seven elements are refused,
    // and so is an object that lacks outputOriginalDataStatistics, which has no default.
    check_cases<SyntheticDataComputationNode>({
        {example, example},
        // Epsilon is held as the nearest 32-bit float.
        {node_with_epsilon("2"), node_with_epsilon("2.0")},
        {node_with_epsilon("0.1"), node_with_epsilon("0.1")},
        {node_with_epsilon("0.123456789"), node_with_epsilon("0.12345679")},
        {node_with_epsilon("-3.5e-9"), node_with_epsilon("-3.5e-9")},
        {node_with_epsilon("null"), "invalid type: null, expected f32 at line 1 column 145"},
        {node_with_epsilon(R"("2")"), "invalid type: string \"2\", expected f32 at line 1 column 144"},
        // Beyond the 32-bit range epsilon would become an infinity, written as null, which
        // cannot be read back: refused on reading.
        {huge, "invalid value: floating point `1e40`, expected a finite f32 at line 1 column 145"},
        {R"(["st","sy",[],"d",false,1,true,true])",
         R"({"staticContentSpecificationId":"st","synthSpecificationId":"sy","columns":[],"dependency":"d",)"
         R"("outputOriginalDataStatistics":false,"epsilon":1.0,"enableLogsOnError":true,"enableLogsOnSuccess":true})"},
        {R"(["st","sy",[],"d",false,1,true])",
         "invalid length 7, expected struct SyntheticDataComputationNode with 8 elements at line 1 column 31"},
        {R"({"staticContentSpecificationId":"st","synthSpecificationId":"sy","columns":[],"dependency":"d",)"
         R"("epsilon":1,"enableLogsOnError":false,"enableLogsOnSuccess":false})",
         "missing field `outputOriginalDataStatistics` at line 1 column 161"},
    });
}

// Columns read in any key order, or positionally, where dataFormat is itself the pair [isNullable,
// dataType] and maskType may also come as a tagged object such as {"iban":null}. They are written
// in the order index, name, shouldMaskColumn, dataFormat, maskType. index is a signed 32-bit
// value: 2147483647 passes, while 2147483648, -2147483649 and 1.0 are refused. Mask and data-type
// names are case-sensitive, so "Email" and "Integer" fail.
TEST(SyntheticRecords, SyntheticNodeColumn) {
    check_cases<SyntheticNodeColumn>({
        // A column without a name is written with "name":null.
        {R"({"maskType":"iban","dataFormat":{"dataType":"float","isNullable":true},"shouldMaskColumn":false,"index":-1})",
         R"({"index":-1,"name":null,"shouldMaskColumn":false,"dataFormat":{"isNullable":true,"dataType":"float"},"maskType":"iban"})"},
        {R"([2147483647,null,true,[false,"integer"],{"iban":null}])",
         R"({"index":2147483647,"name":null,"shouldMaskColumn":true,"dataFormat":{"isNullable":false,"dataType":"integer"},"maskType":"iban"})"},
        {R"([0,"n",true,[false,"integer"]])",
         "invalid length 4, expected struct SyntheticNodeColumn with 5 elements at line 1 column 30"},
        {R"([0])", "invalid length 1, expected struct SyntheticNodeColumn with 5 elements at line 1 column 3"},
        {R"({"index":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 19"},
        {R"({"index":-2147483649})", "invalid value: integer `-2147483649`, expected i32 at line 1 column 20"},
        {R"({"index":1.0})", "invalid type: floating point `1.0`, expected i32 at line 1 column 12"},
        {R"({"name":"a"})", "missing field `index` at line 1 column 12"},
        {R"({"index":0,"shouldMaskColumn":true,"dataFormat":{"dataType":"float"},"maskType":"email"})",
         "missing field `isNullable` at line 1 column 68"},
        {R"({"maskType":"Email"})",
         "unknown variant `Email`, expected one of `genericString`, `genericNumber`, `name`, `address`, "
         "`postcode`, `phoneNumber`, `socialSecurityNumber`, `email`, `date`, `timestamp`, `iban` at line 1 "
         "column 19"},
        {R"({"maskType":"ssn"})",
         "unknown variant `ssn`, expected one of `genericString`, `genericNumber`, `name`, `address`, "
         "`postcode`, `phoneNumber`, `socialSecurityNumber`, `email`, `date`, `timestamp`, `iban` at line 1 "
         "column 17"},
        {R"({"maskType":11})", "expected value at line 1 column 13"},
        {R"({"dataFormat":{"isNullable":false,"dataType":"Integer"}})",
         "unknown variant `Integer`, expected one of `integer`, `float`, `string` at line 1 column 54"},
        {R"({"dataFormat":{"isNullable":null,"dataType":"float"}})",
         "invalid type: null, expected a boolean at line 1 column 32"},
    });
}

// Lists all eleven mask types with their JSON names, in the order the reader's error message names
// them.
TEST(SyntheticRecords, EveryMaskTypeAndItsNumber) {
    const std::pair<std::string_view, MaskType> table[] = {
        {"genericString", MaskType::GenericString},
        {"genericNumber", MaskType::GenericNumber},
        {"name", MaskType::Name},
        {"address", MaskType::Address},
        {"postcode", MaskType::Postcode},
        {"phoneNumber", MaskType::PhoneNumber},
        {"socialSecurityNumber", MaskType::SocialSecurityNumber},
        {"email", MaskType::Email},
        {"date", MaskType::Date},
        {"timestamp", MaskType::Timestamp},
        {"iban", MaskType::Iban},
    };
    // number rises by one per row, so the table's order is the numbering: genericString is 0,
    // email 7 and iban 10.
    std::int32_t number = 0;
    for (const auto& [name, mask] : table) {
        // An enum is read and written as a JSON string, so the name needs its quotes before it is
        // compared with the reader's input and the writer's output.
        const std::string quoted = "\"" + std::string(name) + "\"";
        // Streaming the name labels a failing row in the test output.
        EXPECT_EQ(vob::json::from_text<MaskType>(quoted), mask) << name;
        EXPECT_EQ(vob::json::to_text(mask), quoted);
        EXPECT_EQ(mask_type_number(mask), number++) << name;
    }
}

// These numbers do not follow the order the reader names the variants in (integer, float, string):
// string is 1 and float is 2.
TEST(SyntheticRecords, ColumnDataTypeNumbers) {
    // The platform numbers primitive types 0 integer, 1 text, 2 float.
    EXPECT_EQ(primitive_type_number(ColumnDataType::Integer), 0);
    EXPECT_EQ(primitive_type_number(ColumnDataType::String), 1);
    EXPECT_EQ(primitive_type_number(ColumnDataType::Float), 2);
    // ColumnDataFormat has no default for isNullable, so leaving it out fails in the object form,
    // and a one-element array fails in the positional form.
    check_cases<ColumnDataFormat>({
        {R"([false,"integer"])", R"({"isNullable":false,"dataType":"integer"})"},
        {R"({"dataType":"string","isNullable":true})", R"({"isNullable":true,"dataType":"string"})"},
        {R"({"dataType":"float"})", "missing field `isNullable` at line 1 column 20"},
        {R"([true])", "invalid length 1, expected struct ColumnDataFormat with 2 elements at line 1 column 6"},
        {R"("string")", "invalid type: string \"string\", expected struct ColumnDataFormat at line 1 column 8"},
    });
}

}  // namespace
