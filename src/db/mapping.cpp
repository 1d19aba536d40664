/*
 * Implements the descriptor-driven mapping helpers: emptiness tests, identifier text, condition
 * maps and SELECT column lists.
 */
#include "db/mapping.h"

#include <cctype>

#include "db/query_builder.h"

namespace mes::db {

bool IsEmpty(const std::optional<std::string>& text) {
    if (!text) return true;
    // Whitespace here means only the six ASCII characters listed, so a text of spaces and tabs
    // alone counts as empty.
    return text->find_first_not_of(" \t\n\v\f\r") == std::string::npos;
}

bool isEmptyValue(const model::Field& f, const void* rec) { return !f.present(rec); }

Result<std::string> GetIdValue(const model::Descriptor& d, const void* rec) {
    const model::Field* key = d.primaryKey();
    if (!key) return Error("未找到主键字段");
    if (isEmptyValue(*key, rec)) return Error("主键值为空");
    Value v = key->get(rec);
    switch (v.kind) {
        case Value::Kind::Text: return escapeSQLString(v.s);
        case Value::Kind::Int:
        case Value::Kind::Double:
        case Value::Kind::Bool: return genericText(v);
        default: return formatValue(Value::text(genericText(v)));
    }
}

QueryMap objectToMap(const model::Descriptor& d, const void* rec) {
    QueryMap map;
    for (const auto& f : d.fields)
        if (f.stored() && !isEmptyValue(f, rec)) map.emplace(f.column, f.get(rec));
    return map;
}

Result<std::vector<std::string>> getStructDBFields(const model::Descriptor& d) {
    std::vector<std::string> columns;
    for (const auto& f : d.fields)
        if (f.stored()) columns.push_back("`" + f.column + "`");
    // The fallback applies only when no field is stored. Names are lower-cased byte by byte, so
    // CreateTime becomes `createtime` rather than a snake-case column.
    if (!columns.empty()) return columns;
    for (const auto& f : d.fields) {
        std::string name = f.name;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        columns.push_back("`" + name + "`");
    }
    return columns;
}

}  // namespace mes::db
