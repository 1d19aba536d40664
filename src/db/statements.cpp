/*
 * Builds the complete text of COUNT, INSERT, UPDATE and DELETE statements for a record. The record
 * is reached through a model::Descriptor and an untyped pointer, and each field is read with get
 * and isEmptyValue. The count, insert and delete-by-identifier builders write literals directly.
 * The update and delete-by-condition builders pass a condition map through BuildWhereCondition and
 * refuse to run without a resulting WHERE. The identifier helper makes the by-id builders fail
 * when there is no primary key or its value is empty.
 */
#include "db/statements.h"

#include <cctype>

#include <fmt/format.h>

#include "db/mapping.h"
#include "db/naming.h"
#include "db/query_builder.h"
#include "util/time.h"

namespace mes::db {
namespace {

// Case-insensitive comparison with a lower-case name: the builders treat
// Id, ID and id alike.
bool nameIs(const model::Field& f, std::string_view lowerName) {
    // lowerName must already be lower case. The cast to unsigned char keeps tolower defined for
    // bytes above 127.
    if (f.name.size() != lowerName.size()) return false;
    for (size_t n = 0; n < lowerName.size(); ++n)
        if (std::tolower(static_cast<unsigned char>(f.name[n])) != lowerName[n]) return false;
    return true;
}

bool isTimestamp(const model::Field& f) { return nameIs(f, "createtime") || nameIs(f, "updatetime"); }

std::string backticked(const std::string& column) { return "`" + column + "`"; }

// The column a name in EmptyField stands for. Clients send JSON keys; a
// field's declared column wins over the snake case of the name, which is
// wrong for the few fields whose column is named differently.
std::string columnOfName(const model::Descriptor& d, const std::string& name) {
    // The JSON name is tried before the field name, and a match on a field that is not stored is
    // ignored.
    for (const model::Field* f : {d.byJson(name), d.byName(name)})
        if (f && f->stored()) return f->column;
    return humpToUnderline(name);
}

void appendNullItems(const model::Descriptor& d, const Value& names, std::vector<std::string>& items) {
    // Names that are not text, are empty or fail isIdentifier are skipped without error.
    // ["remark"] adds "`remark` = NULL".
    for (const auto& name : names.items)
        if (name.kind == Value::Kind::Text && !name.s.empty() && isIdentifier(name.s, true))
            items.push_back(backticked(columnOfName(d, name.s)) + " = NULL");
}

Result<const model::Field*> identifier(const model::Descriptor& d, const void* rec) {
    const model::Field* key = d.primaryKey();
    if (!key) return Error("未找到主键字段");
    if (isEmptyValue(*key, rec)) return Error("主键值为空");
    return key;
}

}  // namespace

// " where 1=1" is added only before the first present field. A record with no present field
// therefore counts every row of the table.
Result<std::string> FormatSelectCountSql(const model::Descriptor& d, const void* rec) {
    std::string sql = "select count(1) from " + d.table;
    bool first = true;
    for (const auto& f : d.fields) {
        if (!f.stored() || isEmptyValue(f, rec)) continue;
        if (first) sql += " where 1=1";
        first = false;
        sql += " and " + backticked(f.column) + " = " + formatWhereCondition(f.get(rec));
    }
    return sql;
}

Result<std::string> FormatInsertSql(const model::Descriptor& d, const void* rec, const std::string& generatedId) {
    // The time is read once, so CreateTime and UpdateTime filled here are equal.
    const std::string now = nowText();
    std::vector<std::string> columns, values;
    for (const auto& f : d.fields) {
        if (!f.stored()) continue;
        bool absent = isEmptyValue(f, rec);
        Value value = f.get(rec);
        if (nameIs(f, "id") && f.idKind == model::IdKind::Auto) {
            // The column is left out entirely, so the database assigns the auto-increment value.
            if (absent || (value.kind == Value::Kind::Int && value.i == 0)) continue;
        } else if (nameIs(f, "id") && absent) {
            value = Value::text(generatedId);
        } else if (isTimestamp(f) && absent) {
            value = Value::text(now);
        }
        columns.push_back(backticked(f.column));
        values.push_back(formatValue(value));
    }
    // Reached only when the descriptor has no stored field, or only an auto-increment id that was
    // left out.
    if (columns.empty()) return Error("没有有效的字段可以插入");
    return fmt::format("insert into {} ({}) values ({})", d.table, fmt::join(columns, ", "), fmt::join(values, ", "));
}

Result<std::string> FormatUpdateSql(const model::Descriptor& d, const void* rec, QueryMap conditions) {
    std::vector<std::string> items;
    for (const auto& f : d.fields) {
        bool absent = isEmptyValue(f, rec);
        // Fields that are not stored are skipped. The exception is EmptyField, whose list of names
        // becomes "= NULL" assignments.
        if (!f.stored()) {
            if (nameIs(f, "emptyfield") && !absent) appendNullItems(d, f.get(rec), items);
            continue;
        }
        // The identifier and table-key fields are never assigned, so an update cannot move a row
        // to another key.
        if (nameIs(f, "id") || f.tableKey) continue;
        if (nameIs(f, "updatetime") && absent) {
            items.push_back(backticked(f.column) + " = " + formatValue(Value::text(nowText())));
            continue;
        }
        if (absent) continue;
        items.push_back(backticked(f.column) + " = " + formatValue(f.get(rec)));
    }
    if (items.empty()) return Error("没有有效的字段可以更新");
    // The map is refused while still empty. A non-empty map whose members are all reserved, null
    // or empty-keyed still builds to an empty WHERE and is refused at the next check:
    // {"current":1} gives "".
    if (conditions.empty()) return Error("关键参数缺失: WHERE条件不能为空");
    auto where = BuildWhereCondition(conditions);
    if (!where) return where.error();
    if (where->empty()) return Error("关键参数缺失: WHERE条件无效");
    return fmt::format("update {} set {}{}", d.table, fmt::join(items, ", "), *where);
}

Result<std::string> FormatUpdateByIdSql(const model::Descriptor& d, const void* rec) {
    auto key = identifier(d, rec);
    if (!key) return key.error();
    // The key is the id column's name. It goes through BuildWhereCondition like any client key, so
    // the id value also gets the injection check.
    return FormatUpdateSql(d, rec, QueryMap{{d.primaryKeyColumn(), (*key)->get(rec)}});
}

Result<std::string> FormatRemoveByIdSql(const model::Descriptor& d, const void* rec) {
    auto key = identifier(d, rec);
    if (!key) return key.error();
    // The identifier is written through formatWhereCondition, and the column name is not
    // backticked.
    return "delete from " + d.table + " where " + d.primaryKeyColumn() + " = " + formatWhereCondition((*key)->get(rec));
}

Result<std::string> FormatRemoveSql(const model::Descriptor& d, const void* rec) {
    QueryMap conditions = objectToMap(d, rec);
    auto where = BuildWhereCondition(conditions);
    if (!where) return where.error();
    // A record with no present condition yields no WHERE. It is refused, so this never deletes
    // every row.
    if (where->empty()) return Error("关键参数缺失");
    return "delete from " + d.table + *where;
}

}  // namespace mes::db
