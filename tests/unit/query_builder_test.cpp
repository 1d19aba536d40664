/*
 * Tests the SQL fragment builder. BuildWhereCondition turns a query map into WHERE, GROUP BY,
 * ORDER BY and LIMIT clauses: it names columns from each key's stem and picks the operator from
 * its suffix. The value helpers format literals and screen text for injection keywords. Maps are
 * bound from JSON text the way request bodies are, so their numbers are doubles, and one test
 * builds integer values directly. Any refused key or value fails the whole build with one error
 * text.
 */
#include "db/query_builder.h"

#include <gtest/gtest.h>

#include "model/json.h"

using namespace mes;
using namespace mes::db;

namespace {

// Query maps come from JSON bodies, where every number is a double.
QueryMap queryMap(std::string_view json) {
    // A JSON text that fails to bind fails the test but returns an empty map, so the remaining
    // cases still run.
    auto map = model::bindQueryMap(json);
    EXPECT_TRUE(map.ok()) << json;
    return map.ok() ? *map : QueryMap{};
}

// The map is a local copy because BuildWhereCondition removes the paging, ordering and grouping
// members from the map it is given.
Result<std::string> build(std::string_view json) {
    QueryMap map = queryMap(json);
    return BuildWhereCondition(map);
}

// A result that should have failed shows up as "<ok: ...>" with its SQL, so the mismatch message
// shows what was built.
std::string errorOf(const Result<std::string>& r) { return r.ok() ? "<ok: " + r.value() + ">" : r.error().text; }

}  // namespace

TEST(BuildWhereCondition, BuildsClausesFromQueryMaps) {
    // Paging gives LIMIT (current-1)*size, size, so current 2 with size 10 gives LIMIT 10, 10.
    // Numeric strings work and 2.9 truncates to 2. Current 0, a missing size, or a non-numeric or
    // boolean value gives no LIMIT. orderBy items are field_direction, with asc or desc in any
    // case kept as written. An item is dropped for another direction, an empty field, or a field
    // holding an underscore or hyphen. groupBy splits on hyphens and skips empty or unsafe parts.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"current": 2, "size": 10, "nameLike": "ab"})", " WHERE 1=1 AND `name` LIKE '%ab%' LIMIT 10, 10"},
        {R"({"current": 0, "size": 10})", ""},
        {R"({"current": "3", "size": "5"})", " LIMIT 10, 5"},
        {R"({"current": 2.9, "size": 10})", " LIMIT 10, 10"},
        {R"({"current": "x", "size": 10})", ""},
        {R"({"current": 1})", ""},
        {R"({"current": true, "size": 10})", ""},
        {R"({"orderBy": "createTime_desc,name_asc"})", " ORDER BY `create_time` desc, `name` asc"},
        {R"({"orderBy": "create_time_desc"})", ""},
        {R"({"orderBy": "name_DESC,code_up,a-b_asc,_asc"})", " ORDER BY `name` DESC"},
        {R"({"groupBy": "materialCode-warehouseId", "orderBy": "number_desc"})",
         " GROUP BY `material_code`, `warehouse_id` ORDER BY `number` desc"},
        {R"({"groupBy": "a b-warehouse_id-"})", " GROUP BY `warehouse_id`"},
        {R"({"statusIn": ["a", "b"]})", " WHERE 1=1 AND `status` IN ('a','b')"},
        {R"({"statusIn": []})", " WHERE 1=1 AND `status` IN ('null')"},
        {R"({"statusIn": "a"})", ""},
        {R"({"idIn": [1, 2.5, null]})", " WHERE 1=1 AND `id` IN (1,2.5,NULL)"},
        {R"({"idNotIn": ["x"]})", " WHERE 1=1 AND `id` NOT IN ('x')"},
        {R"({"remarkNotNull": true})", " WHERE 1=1 AND `remark` IS NOT NULL"},
        {R"({"remarkNotNull": false})", " WHERE 1=1 AND `remark` IS NOT NULL"},
        {R"({"remarkNull": null})", ""},
        {R"({"remarkNull": 1})", " WHERE 1=1 AND `remark` IS NULL"},
        {R"({"createTimeBegin": "2023-01-01 00:00:00", "createTimeEnd": "2023-01-31 23:59:59"})",
         " WHERE 1=1 AND `create_time` >= '2023-01-01 00:00:00' AND `create_time` <= '2023-01-31 23:59:59'"},
        {R"({"userId": 87654321})", " WHERE 1=1 AND `user_id` = 8.7654321e+07"},
        {R"({"enabled": true})", " WHERE 1=1 AND `enabled` = 1"},
        {R"({"name": null})", ""},
        {R"({"statusNot": "done"})", " WHERE 1=1 AND `status` != 'done'"},
        {R"({"name_Like": "a_b%"})", " WHERE 1=1 AND `name` LIKE '%a_b%%'"},
        {R"({"priceLike": 2.5e7})", " WHERE 1=1 AND `price` LIKE '%25000000%'"},
        // "legend" ends in "end" but not in "_end".
        {R"({"legend": "x"})", " WHERE 1=1 AND `legend` = 'x'"},
        {R"({"tags": ["a", "b"]})", " WHERE 1=1 AND `tags` = '[a b]'"},
        {R"({"code": "C-1", "current": 1, "size": 20, "orderBy": "code_asc", "groupBy": "code"})",
         " WHERE 1=1 AND `code` = 'C-1' GROUP BY `code` ORDER BY `code` asc LIMIT 0, 20"},
    };
    // Suffixes pick the operator. In and NotIn need a list: an empty list gives ('null') and a
    // non-list drops the key. Null and NotNull ignore their value, but a null value drops any key.
    // Begin and End give >= and <=, and Like wraps the plain-decimal text in %. Bound doubles
    // print as 8.7654321e+07 and booleans as 1. A list without a suffix becomes its bracket text.
    // Clauses always come in the order WHERE, GROUP BY, ORDER BY, LIMIT.
    for (const auto& [json, expected] : cases) {
        auto sql = build(json);
        ASSERT_TRUE(sql.ok()) << json << ": " << sql.error().text;
        EXPECT_EQ(*sql, expected) << json;
    }
}

// current, size, orderBy and groupBy are removed even when paging adds nothing, while name stays
// in the map.
TEST(BuildWhereCondition, ConsumesReservedMembersOnly) {
    QueryMap map = queryMap(R"({"current": 0, "size": 10, "orderBy": "x", "groupBy": "y", "name": "n"})");
    ASSERT_TRUE(BuildWhereCondition(map).ok());
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, "name");
}

// Values built with Value::integer print as digits, unlike the double 87654321 bound from JSON,
// which prints as 8.7654321e+07.
TEST(BuildWhereCondition, IntegersFromRecordsStayDigits) {
    QueryMap map{{"createId", Value::integer(87654321)}, {"orderNum", Value::integer(0)}};
    auto sql = BuildWhereCondition(map);
    ASSERT_TRUE(sql.ok());
    EXPECT_EQ(*sql, " WHERE 1=1 AND `create_id` = 87654321 AND `order_num` = 0");
}

// A value that trips the injection check, or a key with a backtick, space or hyphen, fails the
// whole build with the one error text. This holds even next to valid members, as in the last case.
TEST(BuildWhereCondition, RefusesUnsafeValuesAndKeys) {
    const std::string cases[] = {
        R"({"name": "O'Brien"})",
        R"({"name": "select name"})",
        R"({"name": "a#"})",
        R"({"name": "a;b"})",
        R"({"name": "a\\b"})",
        R"({"statusIn": ["ok", "1 union select"]})",
        R"({"name`": "x"})",
        R"({"name desc": "x"})",
        R"({"a-b": "x"})",
        R"({"current": 1, "size": 10, "code": "x", "nameLike": "DROP table"})",
    };
    for (const auto& json : cases) EXPECT_EQ(errorOf(build(json)), "非法参数") << json;
}

// A refusal also writes one line to standard error: the error text, the key and the value,
// separated by spaces.
TEST(BuildWhereCondition, ReportsRefusalOnStandardError) {
    testing::internal::CaptureStderr();
    auto sql = build(R"({"name": "select x"})");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "非法参数 name select x\n");
    EXPECT_FALSE(sql.ok());
}

// Each keyword must be caught inside other text and in upper case. Keywords that end in a space
// match only with that space.
TEST(ContainsSQLInjection, EveryKeywordInAnyCase) {
    const std::string keywords[] = {
        "select ", "insert ", "update ", "delete ", "drop ", "truncate ", "union ", "create ", "alter ", "exec ",
        "execute ", "script", "'", "\"", "--", "#", "/*", "*/", "sleep(", "waitfor", ";", "\\",
    };
    for (const auto& keyword : keywords) {
        EXPECT_TRUE(containsSQLInjection(Value::text("a" + keyword + "b"))) << keyword;
        std::string upper = keyword;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(containsSQLInjection(Value::text(upper))) << upper;
    }
}

// "selection" and a bare "update" lack the trailing space, a single '-' is not "--", and non-text
// kinds are never flagged. A list is checked as its bracket text, so [sleep execute] passes but
// [drop x] contains "drop ".
TEST(ContainsSQLInjection, NearMissesAreSafe) {
    const Value safe[] = {
        Value::null(),      Value::text("selection"), Value::text("update"), Value::text("a-b"),
        Value::text("50%"), Value::text("/path/x"),   Value::number(1e-7),   Value::boolean(true),
        Value::list({Value::text("sleep"), Value::text("execute")}),
    };
    for (const auto& v : safe) EXPECT_FALSE(containsSQLInjection(v)) << genericText(v);
    EXPECT_TRUE(containsSQLInjection(Value::list({Value::text("drop"), Value::text("x")})));
}

// Text is quoted, with each quote and each backslash doubled. Numbers take exponent form at
// magnitude 1e6 and above or below 1e-4, using only the digits needed: 7654321 gives 7.654321e+06
// and 0.00001 gives 1e-05, while 654321 and 0.0001 stay plain. Booleans are 1 and 0, and a list
// becomes its bracket text, quoted.
TEST(FormatValue, WritesSqlLiterals) {
    const std::pair<Value, std::string> cases[] = {
        {Value::null(), "NULL"},
        {Value::text("it's"), "'it''s'"},
        {Value::text("a\\b"), "'a\\\\b'"},
        {Value::integer(-87654321), "-87654321"},
        {Value::number(7654321), "7.654321e+06"},
        {Value::number(1000000), "1e+06"},
        {Value::number(0.00001), "1e-05"},
        {Value::number(0.0001), "0.0001"},
        {Value::number(654321), "654321"},
        {Value::number(0.5), "0.5"},
        {Value::number(-2.5), "-2.5"},
        {Value::number(0), "0"},
        {Value::boolean(true), "1"},
        {Value::boolean(false), "0"},
        {Value::list({Value::text("a"), Value::text("b'")}), "'[a b'']'"},
    };
    for (const auto& [value, literal] : cases) EXPECT_EQ(formatValue(value), literal) << literal;
}

// Unlike formatValue, this keeps booleans as the words true and false and writes null as the
// quoted text '<nil>'.
TEST(FormatWhereCondition, QuotesTextAndLeavesBooleansAsWords) {
    const std::pair<Value, std::string> cases[] = {
        {Value::text("C-1"), "'C-1'"},
        {Value::text("x'y"), "'x''y'"},
        {Value::integer(7), "7"},
        {Value::number(7654321), "7.654321e+06"},
        {Value::boolean(true), "true"},
        {Value::boolean(false), "false"},
        {Value::null(), "'<nil>'"},
        {Value::list({Value::text("a"), Value::text("b")}), "'[a b]'"},
    };
    for (const auto& [value, literal] : cases) EXPECT_EQ(formatWhereCondition(value), literal) << literal;
}

// Each quote and each backslash is doubled, so quote, backslash, quote (three characters) becomes
// six.
TEST(EscapeSQLString, DoublesQuotesAndBackslashes) {
    EXPECT_EQ(escapeSQLString("plain"), "plain");
    EXPECT_EQ(escapeSQLString("'\\'"), "''\\\\''");
    EXPECT_EQ(escapeSQLString(""), "");
}

// Doubles print in plain decimal with no exponent, the form LIKE patterns use (2.5e7 gives
// 25000000). Lists print as [a b] and null as <nil>.
TEST(ToString, NumbersInPlainDecimal) {
    const std::pair<Value, std::string> cases[] = {
        {Value::number(2.5e7), "25000000"},
        {Value::number(0.125), "0.125"},
        {Value::number(100), "100"},
        {Value::integer(-3), "-3"},
        {Value::boolean(true), "true"},
        {Value::text("t"), "t"},
        {Value::list({Value::text("a"), Value::text("b")}), "[a b]"},
        {Value::null(), "<nil>"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(toString(value), text) << text;
}
