#pragma once
// What the persistence layer derives from record descriptors: table names,
// identifier values, condition maps and column lists, plus the small list
// helpers handlers use. A record is passed as its descriptor and a pointer to
// the record object; the templates below accept any record directly.
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "model/descriptor.h"
#include "model/value.h"
#include "util/result.h"

namespace mes::db {

// The table of a record type: its type name in snake case.
inline const std::string& GetTableName(const model::Descriptor& d) { return d.table; }

// True when the text is absent or holds nothing but white space.
bool IsEmpty(const std::optional<std::string>& text);

// A field is empty when it is absent: every record field is optional, so
// zero, false and empty text are values.
bool isEmptyValue(const model::Field& f, const void* rec);

// The identifier's value as it follows "=" in SQL text: a text escaped but
// not quoted, numbers and booleans as they are, anything else escaped and
// quoted. Fails with "未找到主键字段" or "主键值为空".
Result<std::string> GetIdValue(const model::Descriptor& d, const void* rec);

// The condition map of a record: column → value of every stored, present
// field. Keyed by the declared column, which the condition builder keeps as
// it is, so a field whose column is not the snake case of its name (such as
// DeviceIdList in device_list) still addresses its own column.
QueryMap objectToMap(const model::Descriptor& d, const void* rec);
// The database client's condition map; the same entries as objectToMap.
inline QueryMap objectToColumnMap(const model::Descriptor& d, const void* rec) { return objectToMap(d, rec); }

// The SELECT list of a record: its columns in field order, in backticks. A
// record without any column lists its lower-cased field names instead.
Result<std::vector<std::string>> getStructDBFields(const model::Descriptor& d);

template <model::Record R>
const std::string& GetTableName(const R&) { return R::descriptor().table; }
template <model::Record R>
Result<std::string> GetIdValue(const R& rec) { return GetIdValue(R::descriptor(), &rec); }
template <model::Record R>
QueryMap objectToMap(const R& rec) { return objectToMap(R::descriptor(), &rec); }
template <model::Record R>
QueryMap objectToColumnMap(const R& rec) { return objectToColumnMap(R::descriptor(), &rec); }

// The function applied to every item, in order.
template <class T, class F>
auto Map(const std::vector<T>& list, F&& fn) {
    std::vector<std::decay_t<std::invoke_result_t<F&, const T&>>> out;
    out.reserve(list.size());
    for (const auto& item : list) out.push_back(fn(item));
    return out;
}

// The items for which the test holds, in their order.
template <class T, class P>
std::vector<T> Filter(const std::vector<T>& list, P&& test) {
    std::vector<T> out;
    for (const auto& item : list)
        if (test(item)) out.push_back(item);
    return out;
}

}  // namespace mes::db
