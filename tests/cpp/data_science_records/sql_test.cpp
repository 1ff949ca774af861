/*
 * Tables of cases for the SQL records: SqlComputationNode with its statement, optional privacy
 * filter and table mappings, and SqliteComputationNode with two specification ids, statement,
 * mappings and two log flags. Each goes through check_cases, so every input that reads must also
 * read back equal from its written text and from the parsed value.
 */
#include <gtest/gtest.h>

#include "outcome.hpp"
#include "vob/data_science/shared/records/leaf_sqlite_post.hpp"
#include "vob/data_science/shared/records/sql.hpp"

namespace {

using namespace vob::data_science::shared;
using vob::data_science::shared::SqliteComputationNode;
using dsr::check_cases;

// privacyFilter is optional: absent or null, it is written as null between statement and
// dependencies, and the array form still needs its slot, so ["s","q",null] is one element short.
// Dependencies are TableMapping records, read from an object or a two-element array such as
// ["t","n"].
TEST(SqlRecords, SqlComputationNode) {
    // minimumRowsCount reads as a signed 64-bit number and negative values pass: -5 and
    // -9223372036854775808 read, while 9223372036854775808 is out of range. Floats are refused
    // even when whole, and 1e3 is displayed as 1000.0; a string is refused as well.
    check_cases<SqlComputationNode>({
        {R"({"specificationId":"sql-spec","statement":"SELECT city, COUNT(*) AS n FROM customers GROUP BY city",)"
         R"("privacyFilter":{"minimumRowsCount":10},"dependencies":[{"tableName":"customers","nodeId":"customers-table"}]})",
         R"({"specificationId":"sql-spec","statement":"SELECT city, COUNT(*) AS n FROM customers GROUP BY city",)"
         R"("privacyFilter":{"minimumRowsCount":10},"dependencies":[{"tableName":"customers","nodeId":"customers-table"}]})"},
        // No filter: absent or null, written as null between statement and dependencies.
        {R"({"specificationId":"s","statement":"q","dependencies":[]})",
         R"({"specificationId":"s","statement":"q","privacyFilter":null,"dependencies":[]})"},
        {R"({"dependencies":[],"privacyFilter":null,"comment":"x","statement":"q","specificationId":"s"})",
         R"({"specificationId":"s","statement":"q","privacyFilter":null,"dependencies":[]})"},
        {R"(["s","q",null,[]])", R"({"specificationId":"s","statement":"q","privacyFilter":null,"dependencies":[]})"},
        {R"(["s","q",[-5],[["t","n"]]])",
         R"({"specificationId":"s","statement":"q","privacyFilter":{"minimumRowsCount":-5},)"
         R"("dependencies":[{"tableName":"t","nodeId":"n"}]})"},
        {R"({"specificationId":"s","statement":"q","privacyFilter":{"minimumRowsCount":-9223372036854775808},"dependencies":[]})",
         R"({"specificationId":"s","statement":"q","privacyFilter":{"minimumRowsCount":-9223372036854775808},"dependencies":[]})"},
        {R"(["s","q"])", "invalid length 2, expected struct SqlComputationNode with 4 elements at line 1 column 9"},
        {R"(["s","q",null])",
         "invalid length 3, expected struct SqlComputationNode with 4 elements at line 1 column 14"},
        {"{}", "missing field `specificationId` at line 1 column 2"},
        {R"({"specificationId":"s","statement":"q"})", "missing field `dependencies` at line 1 column 39"},
        {R"({"specificationId":"s","statement":"q","statement":"q","dependencies":[]})",
         "duplicate field `statement` at line 1 column 50"},
        {R"({"specificationId":"s","statement":"q","privacyFilter":{},"dependencies":[]})",
         "missing field `minimumRowsCount` at line 1 column 57"},
        {R"({"specificationId":"s","statement":"q","privacyFilter":[],"dependencies":[]})",
         "invalid length 0, expected struct SqlNodePrivacyFilter with 1 element at line 1 column 57"},
        {R"({"specificationId":"s","statement":"q","privacyFilter":{"minimumRowsCount":10.0},"dependencies":[]})",
         "invalid type: floating point `10.0`, expected i64 at line 1 column 79"},
        {R"({"specificationId":"s","statement":"q","privacyFilter":{"minimumRowsCount":1e3},"dependencies":[]})",
         "invalid type: floating point `1000.0`, expected i64 at line 1 column 78"},
        {R"({"specificationId":"s","statement":"q","privacyFilter":{"minimumRowsCount":"10"},"dependencies":[]})",
         "invalid type: string \"10\", expected i64 at line 1 column 79"},
        {R"({"specificationId":"s","statement":"q","privacyFilter":{"minimumRowsCount":9223372036854775808},"dependencies":[]})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 94"},
        {R"({"specificationId":"s","statement":"q","privacyFilter":7,"dependencies":[]})",
         "invalid type: integer `7`, expected struct SqlNodePrivacyFilter at line 1 column 56"},
        {R"({"specificationId":"s","statement":"q","dependencies":[{"tableName":"t"}]})",
         "missing field `nodeId` at line 1 column 72"},
        {R"({"specificationId":"s","statement":"q","dependencies":["t"]})",
         "invalid type: string \"t\", expected struct TableMapping at line 1 column 58"},
        {R"({"specificationId":"s","statement":"q","dependencies":[["t"]]})",
         "invalid length 1, expected struct TableMapping with 2 elements at line 1 column 60"},
        {"true", "invalid type: boolean `true`, expected struct SqlComputationNode at line 1 column 4"},
    });
}

// The six fields have no defaults: the array form needs all six, an empty array included, and the
// log flags must be booleans, so 1 is refused.
TEST(SqlRecords, SqliteComputationNode) {
    // With several fields missing, the error names the first in field order: the case without
    // statement and dependencies reports statement.
    check_cases<SqliteComputationNode>({
        {R"({"staticContentSpecificationId":"static-spec","sqliteSpecificationId":"sqlite-spec",)"
         R"j("statement":"SELECT * FROM a JOIN b USING (id)","dependencies":[{"tableName":"a","nodeId":"node-a"},)j"
         R"({"tableName":"b","nodeId":"node-b"}],"enableLogsOnError":true,"enableLogsOnSuccess":false})",
         R"({"staticContentSpecificationId":"static-spec","sqliteSpecificationId":"sqlite-spec",)"
         R"j("statement":"SELECT * FROM a JOIN b USING (id)","dependencies":[{"tableName":"a","nodeId":"node-a"},)j"
         R"({"tableName":"b","nodeId":"node-b"}],"enableLogsOnError":true,"enableLogsOnSuccess":false})"},
        {R"(["st","sq","q",[],false,true])",
         R"({"staticContentSpecificationId":"st","sqliteSpecificationId":"sq","statement":"q",)"
         R"("dependencies":[],"enableLogsOnError":false,"enableLogsOnSuccess":true})"},
        // Neither log flag has a default; missing fields are named in field order.
        {R"({"staticContentSpecificationId":"st","sqliteSpecificationId":"sq","statement":"q","dependencies":[],)"
         R"("enableLogsOnError":true})",
         "missing field `enableLogsOnSuccess` at line 1 column 125"},
        {R"({"staticContentSpecificationId":"st","sqliteSpecificationId":"sq","enableLogsOnError":true,)"
         R"("enableLogsOnSuccess":true})",
         "missing field `statement` at line 1 column 118"},
        {R"({"staticContentSpecificationId":"st","sqliteSpecificationId":"sq","statement":"q","dependencies":[],)"
         R"("enableLogsOnError":1,"enableLogsOnSuccess":true})",
         "invalid type: integer `1`, expected a boolean at line 1 column 121"},
        {R"(["st","sq","q",[],false])",
         "invalid length 5, expected struct SqliteComputationNode with 6 elements at line 1 column 24"},
        {"[]", "invalid length 0, expected struct SqliteComputationNode with 6 elements at line 1 column 2"},
    });
}

}  // namespace
