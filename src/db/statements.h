#pragma once
// The complete text of one COUNT, INSERT, UPDATE or DELETE statement for a
// record. Values are written as literals (formatValue, formatWhereCondition);
// condition maps pass the query builder's checks. Pure text functions: the
// database client runs what they return.
#include <string>

#include "model/descriptor.h"
#include "model/value.h"
#include "util/result.h"

namespace mes::db {

// select count(1) from <table> [where 1=1 and `col` = <value>...] over the
// present stored fields.
Result<std::string> FormatSelectCountSql(const model::Descriptor& d, const void* rec);
// insert into <table> (every stored column) values (...). An absent text
// identifier takes generatedId; an absent or zero auto-increment identifier
// is left to the database; an absent CreateTime/UpdateTime takes the current
// time; any other absent field is written as NULL.
Result<std::string> FormatInsertSql(const model::Descriptor& d, const void* rec, const std::string& generatedId);
// update <table> set <present fields, NULLs named in EmptyField, UpdateTime
// now when absent> WHERE <conditions>. Fails when there is nothing to set or
// no condition.
Result<std::string> FormatUpdateSql(const model::Descriptor& d, const void* rec, QueryMap conditions);
// FormatUpdateSql where the identifier equals the record's.
Result<std::string> FormatUpdateByIdSql(const model::Descriptor& d, const void* rec);
// delete from <table> where <id column> = <identifier>.
Result<std::string> FormatRemoveByIdSql(const model::Descriptor& d, const void* rec);
// delete from <table> WHERE <present stored fields>; refused without any.
Result<std::string> FormatRemoveSql(const model::Descriptor& d, const void* rec);

template <model::Record R>
Result<std::string> FormatSelectCountSql(const R& rec) { return FormatSelectCountSql(R::descriptor(), &rec); }
template <model::Record R>
Result<std::string> FormatInsertSql(const R& rec, const std::string& generatedId) {
    return FormatInsertSql(R::descriptor(), &rec, generatedId);
}
template <model::Record R>
Result<std::string> FormatUpdateSql(const R& rec, QueryMap conditions) {
    return FormatUpdateSql(R::descriptor(), &rec, std::move(conditions));
}
template <model::Record R>
Result<std::string> FormatUpdateByIdSql(const R& rec) { return FormatUpdateByIdSql(R::descriptor(), &rec); }
template <model::Record R>
Result<std::string> FormatRemoveByIdSql(const R& rec) { return FormatRemoveByIdSql(R::descriptor(), &rec); }
template <model::Record R>
Result<std::string> FormatRemoveSql(const R& rec) { return FormatRemoveSql(R::descriptor(), &rec); }

}  // namespace mes::db
