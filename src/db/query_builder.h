#pragma once
// Turns a query map (a client's JSON object, or a record's condition map)
// into the text that follows a statement's table: WHERE conditions,
// GROUP BY, ORDER BY and LIMIT. Also the one place where values become SQL
// literals and where unsafe values are refused.
#include <string>
#include <string_view>
#include <vector>

#include "model/value.h"
#include "util/result.h"

namespace mes::db {

// The state of one build. Not shared between threads.
class SQLBuilder {
public:
    // Consumes the reserved members current, size, orderBy and groupBy
    // (removing them from the map) into the LIMIT, ORDER BY and GROUP BY
    // clauses. Malformed members are dropped without an error.
    void extractPageParams(QueryMap& map);
    // Adds the condition of one member; the key's ending picks the operator
    // (createTimeBegin → `create_time` >= ...). Fails with "非法参数" on an
    // unsafe key or value.
    Status processCondition(const std::string& key, const Value& value);
    // " WHERE 1=1 AND ..." followed by the GROUP BY, ORDER BY and LIMIT
    // clauses; empty when there is nothing to add.
    std::string buildSQL() const;
    // The WHERE part of buildSQL alone: what a page's count needs.
    std::string conditionSQL() const;

private:
    void addRangeCondition(const std::string& column, const Value& value, std::string_view op);
    void addLikeCondition(const std::string& column, const Value& value);
    void addNotEqualCondition(const std::string& column, const Value& value);
    void addInCondition(const std::string& column, const Value& value, bool negated);
    void addNullCondition(const std::string& column, bool negated);
    void addEqualCondition(const std::string& column, const Value& value);

    std::vector<std::string> conditions_;
    std::string orderBy_;
    std::string groupBy_;
    std::string limit_;
};

// The builder after consuming the map, for callers that need its parts.
Result<SQLBuilder> buildConditions(QueryMap& map);
// The condition text of a query map, empty or beginning with a blank. The
// reserved members are removed from the caller's map: read them first.
Result<std::string> BuildWhereCondition(QueryMap& map);

// True when the value's text form holds an SQL keyword, a quote, a comment
// marker, ";" or a backslash. Null is safe.
bool containsSQLInjection(const Value& value);
// The SQL literal of a value: NULL, a quoted escaped text, digits, a double
// in its shortest form (exponent form outside 1e-4..1e6), 1 or 0 for a
// boolean, a list or object as its quoted generic text.
std::string formatValue(const Value& value);
// The literal of the count and delete-by-identifier statements: like
// formatValue, but booleans are true/false and null is '<nil>'.
std::string formatWhereCondition(const Value& value);
// Doubles single quotes, then backslashes.
std::string escapeSQLString(std::string_view text);

}  // namespace mes::db
