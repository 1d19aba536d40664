/*
 * Turns a query map into the SQL text that follows a table name, and renders single values as SQL
 * literals. extractPageParams must run first. It removes the reserved members current, size,
 * orderBy and groupBy, and turns them into the LIMIT, ORDER BY and GROUP BY clauses. Each
 * remaining member then goes through processCondition, which refuses unsafe values and keys, picks
 * an operator from the key's ending, and appends one condition. buildSQL joins the stored pieces
 * in the order MySQL requires.
 */
#include "db/query_builder.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "db/naming.h"

namespace mes::db {
namespace {

// Compared with the lower-cased text form of a value; the trailing blanks
// belong to the keywords. The statement separator and the backslash (an
// escape character to MySQL) close the list.
constexpr std::string_view injectionKeywords[] = {
    "select ", "insert ", "update ", "delete ", "drop ",   "truncate ", "union ",
    "create ", "alter ",  "exec ",   "execute ", "script", "'",         "\"",
    "--",      "#",       "/*",      "*/",       "sleep(", "waitfor",   ";",
    "\\",
};

// Empty pieces are kept: "a,,b" gives "a", "", "b", and an empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t pos; (pos = text.find(sep, start)) != std::string_view::npos; start = pos + 1)
        parts.push_back(text.substr(start, pos - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Only ASCII A–Z change, so the bytes of multibyte UTF-8 text pass through untouched.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// from_chars takes no leading '+', so one is stripped first, but not before a '-', which leaves
// "+-5" to fail. Any failure gives 0: trailing characters ("12a"), an empty text, or a number
// outside int64.
int64_t parseInteger(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    int64_t n = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), n);
    return res.ec == std::errc() && res.ptr == text.data() + text.size() ? n : 0;
}

// Converting an out-of-range double to an integer is undefined behaviour, so NaN and out-of-range
// values are handled before the cast. The cast truncates toward zero: 2.9 → 2, -2.9 → -2.
int64_t truncated(double d) {
    if (std::isnan(d)) return 0;
    if (d <= static_cast<double>(std::numeric_limits<int64_t>::min())) return std::numeric_limits<int64_t>::min();
    if (d >= static_cast<double>(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(d);
}

// current and size arrive as JSON numbers, as texts, or not at all.
int64_t pageNumber(const Value& v) {
    // Bool, Null, List and Object give 0, which limitClause treats as "no LIMIT".
    switch (v.kind) {
        case Value::Kind::Int: return v.i;
        case Value::Kind::Double: return truncated(v.d);
        case Value::Kind::Text: return parseInteger(v.s);
        default: return 0;
    }
}

// Removes a member from the map, giving its value if it was there.
std::optional<Value> take(QueryMap& map, const std::string& key) {
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    Value v = std::move(it->second);
    map.erase(it);
    return v;
}

// current is 1-based: current 3, size 20 gives offset 20·2 = 40, so " LIMIT 40, 20". A zero or
// negative current or size gives no clause.
std::string limitClause(int64_t current, int64_t size) {
    if (current <= 0 || size <= 0) return {};
    // An absurd page wraps around instead of overflowing; MySQL refuses the result.
    auto offset = static_cast<int64_t>(static_cast<uint64_t>(size) * static_cast<uint64_t>(current - 1));
    return " LIMIT " + std::to_string(offset) + ", " + std::to_string(size);
}

// "createTime_desc,name_asc" → " ORDER BY `create_time` desc, `name` asc".
std::string orderByClause(const Value& v) {
    std::vector<std::string> items;
    const std::string text = toString(v);
    // Each item must split into exactly two parts on '_', so "create_time_desc" (three parts) is
    // dropped. The direction is checked case-insensitively but written as sent: "name_DESC" →
    // "`name` DESC". Malformed items are skipped silently, and if none is left the clause is
    // empty.
    for (std::string_view item : split(text, ',')) {
        auto parts = split(item, '_');
        if (parts.size() != 2 || parts[0].empty() || !isIdentifier(parts[0], false)) continue;
        std::string direction = lowered(parts[1]);
        if (direction != "asc" && direction != "desc") continue;
        items.push_back(quoteColumn(humpToUnderline(parts[0])) + " " + std::string(parts[1]));
    }
    return items.empty() ? std::string() : fmt::format(" ORDER BY {}", fmt::join(items, ", "));
}

// "materialCode-warehouseId" → " GROUP BY `material_code`, `warehouse_id`".
std::string groupByClause(const Value& v) {
    std::vector<std::string> items;
    const std::string text = toString(v);
    // Empty pieces, as in "a--b", are skipped rather than refused.
    for (std::string_view item : split(text, '-'))
        if (!item.empty() && isIdentifier(item, true)) items.push_back(quoteColumn(humpToUnderline(item)));
    return items.empty() ? std::string() : fmt::format(" GROUP BY {}", fmt::join(items, ", "));
}

// The key and the value go only to the log. The caller gets the bare "非法参数" error.
Status refuse(const std::string& key, const Value& value) {
    std::cerr << "非法参数 " + key + " " + genericText(value) + "\n";
    return Error("非法参数");
}

std::string quoted(std::string_view text) {
    std::string out = "'";
    out += escapeSQLString(text);
    return out += '\'';
}

enum class Operator { Begin, End, Like, Not, NotIn, In, NotNull, Null, Equal };

struct Ending {
    std::string_view suffix;
    Operator op;
};

// Tested in this order; the first ending that matches decides.
constexpr Ending endings[] = {
    {"_begin", Operator::Begin}, {"_end", Operator::End},       {"_like", Operator::Like},
    {"_not", Operator::Not},     {"_not_in", Operator::NotIn},  {"_in", Operator::In},
    {"_not_null", Operator::NotNull}, {"_null", Operator::Null},
};

}  // namespace

// A member is removed even when it is malformed. LIMIT needs both current and size: one of them
// alone is consumed but writes nothing.
void SQLBuilder::extractPageParams(QueryMap& map) {
    auto current = take(map, "current");
    auto size = take(map, "size");
    if (current && size) limit_ = limitClause(pageNumber(*current), pageNumber(*size));
    if (auto order = take(map, "orderBy")) orderBy_ = orderByClause(*order);
    if (auto group = take(map, "groupBy")) groupBy_ = groupByClause(*group);
}

// A member with an empty key or a null value is skipped without error. The value is checked
// through its text form, so lists and objects are checked too. The key is checked after camel case
// becomes snake case but before its ending is cut off.
Status SQLBuilder::processCondition(const std::string& key, const Value& value) {
    if (key.empty() || value.isNull()) return {};
    if (containsSQLInjection(value)) return refuse(key, value);
    std::string name = humpToUnderline(key);
    if (!isIdentifier(name, true)) return refuse(key, value);

    // A key with no recognised ending compares with "=".
    Operator op = Operator::Equal;
    for (const auto& ending : endings) {
        if (endsWith(name, ending.suffix)) {
            op = ending.op;
            // "create_time_begin" becomes "create_time" and selects ">=".
            name.resize(name.size() - ending.suffix.size());
            break;
        }
    }
    std::string column = quoteColumn(name);
    switch (op) {
        case Operator::Begin: addRangeCondition(column, value, ">="); break;
        case Operator::End: addRangeCondition(column, value, "<="); break;
        case Operator::Like: addLikeCondition(column, value); break;
        case Operator::Not: addNotEqualCondition(column, value); break;
        case Operator::NotIn: addInCondition(column, value, true); break;
        case Operator::In: addInCondition(column, value, false); break;
        case Operator::NotNull: addNullCondition(column, true); break;
        case Operator::Null: addNullCondition(column, false); break;
        case Operator::Equal: addEqualCondition(column, value); break;
    }
    return {};
}

// The bound is a full literal: 5 gives "`qty` >= 5", and a text is quoted and escaped.
void SQLBuilder::addRangeCondition(const std::string& column, const Value& value, std::string_view op) {
    conditions_.push_back(column + " " + std::string(op) + " " + formatValue(value));
}

// The wildcards % and _ inside the value keep their meaning: a search for
// "a_b" also finds "axb".
void SQLBuilder::addLikeCondition(const std::string& column, const Value& value) {
    // The value's text form is used, not formatValue, so the number 12 gives LIKE '%12%'.
    conditions_.push_back(column + " LIKE '%" + escapeSQLString(toString(value)) + "%'");
}

void SQLBuilder::addNotEqualCondition(const std::string& column, const Value& value) {
    conditions_.push_back(column + " != " + formatValue(value));
}

// A value that is not a list adds nothing. An empty list matches the text
// null, so "IN ()" — a syntax error — is never written.
void SQLBuilder::addInCondition(const std::string& column, const Value& value, bool negated) {
    if (value.kind != Value::Kind::List) return;
    std::vector<std::string> items;
    // Items are formatted one by one, so a mixed list [1,"a"] gives IN (1,'a').
    for (const auto& item : value.items) items.push_back(formatValue(item));
    if (items.empty()) items.push_back(formatValue(Value::text("null")));
    conditions_.push_back(fmt::format("{} {} ({})", column, negated ? "NOT IN" : "IN", fmt::join(items, ",")));
}

void SQLBuilder::addNullCondition(const std::string& column, bool negated) {
    conditions_.push_back(column + (negated ? " IS NOT NULL" : " IS NULL"));
}

void SQLBuilder::addEqualCondition(const std::string& column, const Value& value) {
    conditions_.push_back(column + " = " + formatValue(value));
}

// The constant "1=1" lets every condition be joined with the same " AND ". Without conditions
// there is no WHERE at all.
std::string SQLBuilder::conditionSQL() const {
    std::string sql;
    if (!conditions_.empty()) {
        sql = " WHERE 1=1";
        for (const auto& condition : conditions_) sql += " AND " + condition;
    }
    return sql;
}

std::string SQLBuilder::buildSQL() const { return conditionSQL() + groupBy_ + orderBy_ + limit_; }

// Page parameters are removed before the loop, so they are never treated as columns. The first
// refused member ends the build, and the conditions gathered so far are discarded with the
// builder.
Result<SQLBuilder> buildConditions(QueryMap& map) {
    SQLBuilder builder;
    builder.extractPageParams(map);
    for (const auto& [key, value] : map) {
        Status st = builder.processCondition(key, value);
        if (!st) return st.error();
    }
    return builder;
}

Result<std::string> BuildWhereCondition(QueryMap& map) {
    auto builder = buildConditions(map);
    if (!builder) return builder.error();
    return builder->buildSQL();
}

// The match is a plain substring search, so an ordinary text such as "it's" (a quote) or "a;b" is
// refused. "selected" passes, because the keyword needs its trailing blank.
bool containsSQLInjection(const Value& value) {
    if (value.isNull()) return false;
    std::string text = lowered(toString(value));
    for (std::string_view keyword : injectionKeywords)
        if (text.find(keyword) != std::string::npos) return true;
    return false;
}

// A List or Object leaves the switch and is written as its quoted generic text.
std::string formatValue(const Value& value) {
    switch (value.kind) {
        case Value::Kind::Null: return "NULL";
        case Value::Kind::Text: return quoted(value.s);
        case Value::Kind::Int: return std::to_string(value.i);
        case Value::Kind::Double: return compactDouble(value.d);
        case Value::Kind::Bool: return value.b ? "1" : "0";
        case Value::Kind::List:
        case Value::Kind::Object: break;
    }
    return quoted(genericText(value));
}

// Null and any other kind not listed fall to the quoted generic text.
std::string formatWhereCondition(const Value& value) {
    switch (value.kind) {
        case Value::Kind::Int:
        case Value::Kind::Double: return formatValue(value);
        case Value::Kind::Bool: return value.b ? "true" : "false";
        default: return quoted(genericText(value));
    }
}

// One pass, character by character: a'b\c becomes a''b\\c. The quotes added by doubling are never
// looked at again.
std::string escapeSQLString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\'') out += "''";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

}  // namespace mes::db
