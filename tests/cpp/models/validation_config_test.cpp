// Validation configurations: the written form, the hash-format step and the readers' rules.
#include <gtest/gtest.h>

#include <string>

#include "vob/models/validation_config.hpp"

namespace {

namespace json = vob::json;
using namespace vob::models::validation_config;
using namespace vob::models::validation_config::v0;

// Reads T from JSON text and returns the error's display string, or "(read)" on success.
template <class T>
std::string error_of(const std::string& text) {
    const auto r = json::from_text<T>(text);
    return r ? std::string("(read)") : r.error().display();
}

TEST(ValidationConfig, WorkedExample) {
    std::vector<ColumnValidationV0> columns;
    // The email column asks for SHA256_HEX hashing. The age column carries an integer range.
    for (const char* text :
         {R"({"name":"user_id","formatType":"STRING","allowNull":false})",
          R"({"name":"email","formatType":"EMAIL","allowNull":false,"hashWith":"SHA256_HEX"})",
          R"({"name":"age","formatType":"INTEGER","allowNull":true,"inRange":{"greaterThanEquals":18,"lessThanEquals":120}})"}) {
        auto c = json::from_text<ColumnValidationV0>(text);
        ASSERT_TRUE(c.has_value()) << text << ": " << c.error().display();
        columns.push_back(*c);
    }
    const auto table = json::from_text<TableValidationV0>(
        R"({"allowEmpty":false,"uniqueness":{"uniqueKeys":[{"columns":[0]},{"columns":[0,1]}]},"numRows":{"atLeast":1,"atMost":1000000}})");
    ASSERT_TRUE(table.has_value());
    // Wrapping the v0 config in ValidationConfig is what adds the "version":"v0" envelope when
    // written.
    ValidationConfig config(ValidationConfigV0{columns, *table});
    // After the hash step, the email column's formatType is HASH_SHA256_HEX and its hashWith is
    // gone, while the other columns are untouched. Range bounds come back as floats (18 becomes
    // 18.0), and the unset ones are written as null. Unset column fields such as name and hashWith
    // are left out.
    EXPECT_EQ(json::to_text(std::move(config).with_hash_format_if_required()),
              R"({"version":"v0","config":{"columns":[{"name":"user_id","formatType":"STRING","allowNull":false},)"
              R"({"name":"email","formatType":"HASH_SHA256_HEX","allowNull":false},)"
              R"({"name":"age","formatType":"INTEGER","allowNull":true,"inRange":{"greaterThanEquals":18.0,"greaterThan":null,"lessThan":null,"lessThanEquals":120.0}}],)"
              R"("table":{"allowEmpty":false,"uniqueness":{"uniqueKeys":[{"columns":[0]},{"columns":[0,1]}]},"numRows":{"atLeast":1,"atMost":1000000}}}})");
}

TEST(ValidationConfig, HashFormatStep) {
    // This column already has the hash format as well as a hashWith and has no name. The second is
    // a FLOAT column bounded only by lessThan 10.0.
    ColumnValidationV0 hashed{std::nullopt, FormatType::HashSha256Hex, false, HashingAlgorithm::Sha256Hex, {}};
    ColumnValidationV0 plain{"p", FormatType::Float, true, std::nullopt, NumericRangeRule{{}, {}, 10.0, {}}};
    const TableValidationV0 table{true, std::nullopt, NumRowsValidationRule{}};
    const auto result = ValidationConfig(ValidationConfigV0{{hashed, plain}, table}).with_hash_format_if_required();
    const auto& v0 = std::get<ValidationConfigV0>(result);
    // The expected first column is the input with only hash_with cleared, since its format was
    // already the hash format.
    hashed.hash_with.reset();
    EXPECT_EQ(v0.columns, (std::vector<ColumnValidationV0>{hashed, plain}));
    EXPECT_EQ(v0.table, table);
    // A column without a name omits the key. A table without uniqueness omits it too, and numRows
    // with neither bound writes as {}.
    EXPECT_EQ(json::to_text(result),
              R"({"version":"v0","config":{"columns":[{"formatType":"HASH_SHA256_HEX","allowNull":false},)"
              R"({"name":"p","formatType":"FLOAT","allowNull":true,"inRange":{"greaterThanEquals":null,"greaterThan":null,"lessThan":10.0,"lessThanEquals":null}}],)"
              R"("table":{"allowEmpty":true,"numRows":{}}}})");
    // A default config writes an empty column list and no table key.
    EXPECT_EQ(json::to_text(ValidationConfig(ValidationConfigV0{}).with_hash_format_if_required()),
              R"({"version":"v0","config":{"columns":[]}})");
}

TEST(ValidationConfig, ReadingRules) {
    // An unknown key such as "comment" is dropped on reading and so is missing when written back.
    EXPECT_EQ(json::to_text(*json::from_text<ColumnValidationV0>(
                  R"({"formatType":"STRING","allowNull":false,"comment":"x"})")),
              R"({"formatType":"STRING","allowNull":false})");
    // The array form is read by position and needs all five elements: name, formatType, allowNull,
    // hashWith and inRange, with null for the optional ones.
    EXPECT_EQ(json::from_text<ColumnValidationV0>(R"(["age","INTEGER",false,null,null])"),
              (ColumnValidationV0{"age", FormatType::Integer, false, {}, {}}));
    // Explicit null bounds read as unset and are left out when written, unlike NumericRangeRule,
    // whose unset bounds are written as null.
    EXPECT_EQ(json::to_text(*json::from_text<NumRowsValidationRule>(R"({"atLeast":null,"atMost":null})")), "{}");
    EXPECT_EQ(json::to_text(*json::from_text<NumRowsValidationRule>(R"({"atLeast":5})")), R"({"atLeast":5})");
    // An empty uniqueKeys list is kept and written back.
    EXPECT_EQ(json::to_text(*json::from_text<UniquenessValidationRule>(R"({"uniqueKeys":[]})")),
              R"({"uniqueKeys":[]})");
    const auto range = json::from_text<NumericRangeRule>(
        R"({"greaterThanEquals":null,"greaterThan":null,"lessThan":10.0,"lessThanEquals":null})");
    EXPECT_EQ(range, (NumericRangeRule{{}, {}, 10.0, {}}));

    // The repeated allowNull key ends at column 52, where the error points. formatType is checked
    // before allowNull. allowNull is not optional, so null is a type error. A three-element array
    // falls short of the five the struct needs.
    const std::pair<std::string, std::string> columns[] = {
        {R"({"formatType":"STRING","allowNull":false,"allowNull":true})",
         "duplicate field `allowNull` at line 1 column 52"},
        {R"({"allowNull":true})", "missing field `formatType` at line 1 column 18"},
        {"{}", "missing field `formatType` at line 1 column 2"},
        {R"({"formatType":"STRING"})", "missing field `allowNull` at line 1 column 23"},
        {R"({"formatType":"STRING","allowNull":null})",
         "invalid type: null, expected a boolean at line 1 column 39"},
        {R"(["age","INTEGER",false])",
         "invalid length 3, expected struct ColumnValidationV0 with 5 elements at line 1 column 23"},
        {"1", "invalid type: integer `1`, expected struct ColumnValidationV0 at line 1 column 1"},
    };
    for (const auto& [text, display] : columns) EXPECT_EQ(error_of<ColumnValidationV0>(text), display) << text;
    // Column indexes are read as u64: -1 is an invalid value, 1.0 an invalid type, and an empty
    // list is accepted.
    EXPECT_EQ(error_of<ColumnTuple>(R"({"columns":[-1]})"),
              "invalid value: integer `-1`, expected u64 at line 1 column 14");
    EXPECT_EQ(error_of<ColumnTuple>(R"({"columns":[1.0]})"),
              "invalid type: floating point `1.0`, expected u64 at line 1 column 15");
    EXPECT_EQ(error_of<ColumnTuple>(R"({"columns":[]})"), "(read)");
    EXPECT_EQ(error_of<UniquenessValidationRule>("{}"), "missing field `uniqueKeys` at line 1 column 2");
    // The array forms need every field: three for TableValidationV0 and four for NumericRangeRule.
    EXPECT_EQ(error_of<TableValidationV0>("[null,null]"),
              "invalid length 2, expected struct TableValidationV0 with 3 elements at line 1 column 11");
    EXPECT_EQ(error_of<NumericRangeRule>("[1,2,3]"),
              "invalid length 3, expected struct NumericRangeRule with 4 elements at line 1 column 7");
}

}  // namespace
