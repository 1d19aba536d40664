/*
 * Implements Descriptor and the per-scalar conversions its fields use between records, RapidJSON
 * values and SQL text. The constructor fixes the table name and the primary key, and the lookups
 * scan the field list by name, column or JSON key. Overloads cover strings, 64- and 32-bit
 * integers, doubles, bools, and string and integer lists. writeRecordJson and readRecordJson walk
 * a descriptor's fields and let each field convert its own member.
 */
#include "model/descriptor.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "db/naming.h"

namespace mes::model {
namespace {

// Names a JSON value's kind for error messages; true and false both read as bool.
const char* jsonTypeName(const rapidjson::Value& v) {
    switch (v.GetType()) {
        case rapidjson::kNullType: return "null";
        case rapidjson::kFalseType:
        case rapidjson::kTrueType: return "bool";
        case rapidjson::kObjectType: return "object";
        case rapidjson::kArrayType: return "array";
        case rapidjson::kStringType: return "string";
        case rapidjson::kNumberType: return "number";
    }
    return "value";
}

// A string sent for an int64 key "id" gives: json: cannot unmarshal string into field "id" of type
// int64.
Error mismatch(const rapidjson::Value& v, const std::string& key, const char* wanted) {
    return Error(fmt::format("json: cannot unmarshal {} into field \"{}\" of type {}", jsonTypeName(v), key, wanted));
}

// Only values RapidJSON holds as int64 pass, so 1.5 is a type mismatch, not a truncation. The
// range is checked before narrowing, so 3000000000 for an int32 field is an overflow error.
template <class Int>
Status integerFromJson(std::optional<Int>& out, const rapidjson::Value& v, const std::string& key,
                       const char* typeName) {
    if (!v.IsInt64()) return mismatch(v, key, typeName);
    int64_t n = v.GetInt64();
    if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max())
        return Error(fmt::format("json: number {} overflows field \"{}\" of type {}", n, key, typeName));
    out = static_cast<Int>(n);
    return {};
}

// The whole text must be consumed: "42" reads, while "42 " and "" fail. A value outside Int gives
// result_out_of_range, which also fails.
template <class Int>
Status integerFromSql(std::optional<Int>& out, const char* data, size_t len) {
    Int n{};
    auto res = std::from_chars(data, data + len, n);
    if (res.ec != std::errc() || res.ptr != data + len)
        return Error(fmt::format("cannot read \"{}\" as an integer", std::string_view(data, len)));
    out = n;
    return {};
}

}  // namespace

// table is computed from typeName, so it relies on typeName being declared first. The primary key
// is taken in this order: the first field flagged tableKey, a field named exactly Id, one named
// ID, then any field whose name lowercases to id. If none matches, it stays null. primaryKey_
// points into fields, which must not change afterwards.
Descriptor::Descriptor(std::string name, std::vector<Field> list)
    : typeName(std::move(name)), table(db::humpToUnderline(typeName)), fields(std::move(list)) {
    for (const auto& f : fields)
        if (f.tableKey) { primaryKey_ = &f; return; }
    for (const char* wanted : {"Id", "ID"})
        for (const auto& f : fields)
            if (f.name == wanted) { primaryKey_ = &f; return; }
    for (const auto& f : fields) {
        std::string lowerName = f.name;
        for (char& c : lowerName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lowerName == "id") { primaryKey_ = &f; return; }
    }
}

// Empty when there is no primary key; a key that is not stored falls back to its name converted by
// humpToUnderline.
std::string Descriptor::primaryKeyColumn() const {
    if (!primaryKey_) return {};
    return primaryKey_->stored() ? primaryKey_->column : db::humpToUnderline(primaryKey_->name);
}

// Linear scans; with duplicate entries the first one wins.
const Field* Descriptor::byName(std::string_view name) const {
    for (const auto& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

// Fields for which stored() is false are skipped, whatever their column text.
const Field* Descriptor::byColumn(std::string_view column) const {
    for (const auto& f : fields)
        if (f.stored() && f.column == column) return &f;
    return nullptr;
}

// Fields without a JSON key are skipped, so an empty lookup never matches them.
const Field* Descriptor::byJson(std::string_view json) const {
    for (const auto& f : fields)
        if (!f.json.empty() && f.json == json) return &f;
    return nullptr;
}

Value scalarToValue(const std::string& v) { return Value::text(v); }
Value scalarToValue(int64_t v) { return Value::integer(v); }
Value scalarToValue(int32_t v) { return Value::integer(v); }
Value scalarToValue(double v) { return Value::number(v); }
Value scalarToValue(bool v) { return Value::boolean(v); }
// Lists become Value lists element by element.
Value scalarToValue(const std::vector<std::string>& v) {
    std::vector<Value> items;
    for (const auto& s : v) items.push_back(Value::text(s));
    return Value::list(std::move(items));
}
Value scalarToValue(const std::vector<int64_t>& v) {
    std::vector<Value> items;
    for (int64_t n : v) items.push_back(Value::integer(n));
    return Value::list(std::move(items));
}

// Uses len, so embedded NUL bytes are kept.
Status scalarFromSql(std::optional<std::string>& out, const char* data, size_t len) {
    out = std::string(data, len);
    return {};
}
Status scalarFromSql(std::optional<int64_t>& out, const char* data, size_t len) {
    return integerFromSql(out, data, len);
}
Status scalarFromSql(std::optional<int32_t>& out, const char* data, size_t len) {
    return integerFromSql(out, data, len);
}
Status scalarFromSql(std::optional<double>& out, const char* data, size_t len) {
    double d = 0;
    auto res = std::from_chars(data, data + len, d);
    if (res.ec != std::errc() || res.ptr != data + len)
        return Error(fmt::format("cannot read \"{}\" as a number", std::string_view(data, len)));
    out = d;
    return {};
}
// Booleans come as integer text: "0" is false, "1" or "2" is true, and "true" is an error.
Status scalarFromSql(std::optional<bool>& out, const char* data, size_t len) {
    std::optional<int64_t> n;
    Status st = integerFromSql(n, data, len);
    if (!st) return st;
    out = *n != 0;
    return {};
}

void scalarToJson(const std::string& v, JsonWriter& w) { w.String(v.data(), static_cast<rapidjson::SizeType>(v.size())); }
void scalarToJson(int64_t v, JsonWriter& w) { w.Int64(v); }
void scalarToJson(int32_t v, JsonWriter& w) { w.Int(v); }
// NaN and infinities are written as null. Magnitudes below 1e-6, or 1e21 and above, use
// compactDouble and the rest plainDouble, written raw. So 0 and 123.5 take plainDouble, while 5e-7
// takes compactDouble.
void scalarToJson(double v, JsonWriter& w) {
    if (!std::isfinite(v)) { w.Null(); return; }
    double a = std::fabs(v);
    std::string text = (a != 0 && (a < 1e-6 || a >= 1e21)) ? compactDouble(v) : plainDouble(v);
    w.RawValue(text.data(), text.size(), rapidjson::kNumberType);
}
void scalarToJson(bool v, JsonWriter& w) { w.Bool(v); }
void scalarToJson(const std::vector<std::string>& v, JsonWriter& w) {
    w.StartArray();
    for (const auto& s : v) scalarToJson(s, w);
    w.EndArray();
}
void scalarToJson(const std::vector<int64_t>& v, JsonWriter& w) {
    w.StartArray();
    for (int64_t n : v) w.Int64(n);
    w.EndArray();
}

Status scalarFromJson(std::optional<std::string>& out, const rapidjson::Value& v, const std::string& key) {
    if (!v.IsString()) return mismatch(v, key, "string");
    out = std::string(v.GetString(), v.GetStringLength());
    return {};
}
Status scalarFromJson(std::optional<int64_t>& out, const rapidjson::Value& v, const std::string& key) {
    return integerFromJson(out, v, key, "int64");
}
Status scalarFromJson(std::optional<int32_t>& out, const rapidjson::Value& v, const std::string& key) {
    return integerFromJson(out, v, key, "int32");
}
// Any JSON number is accepted, integers included.
Status scalarFromJson(std::optional<double>& out, const rapidjson::Value& v, const std::string& key) {
    if (!v.IsNumber()) return mismatch(v, key, "float64");
    out = v.GetDouble();
    return {};
}
Status scalarFromJson(std::optional<bool>& out, const rapidjson::Value& v, const std::string& key) {
    if (!v.IsBool()) return mismatch(v, key, "bool");
    out = v.GetBool();
    return {};
}
// Null items become empty strings; any other non-string item fails, and the message names the
// item's own type.
Status scalarFromJson(std::optional<std::vector<std::string>>& out, const rapidjson::Value& v,
                      const std::string& key) {
    if (!v.IsArray()) return mismatch(v, key, "[]string");
    std::vector<std::string> list;
    for (const auto& item : v.GetArray()) {
        if (item.IsNull()) { list.emplace_back(); continue; }
        if (!item.IsString()) return mismatch(item, key, "string");
        list.emplace_back(item.GetString(), item.GetStringLength());
    }
    out = std::move(list);
    return {};
}
// Null items become 0; fractions and values outside int64 fail.
Status scalarFromJson(std::optional<std::vector<int64_t>>& out, const rapidjson::Value& v, const std::string& key) {
    if (!v.IsArray()) return mismatch(v, key, "[]int64");
    std::vector<int64_t> list;
    for (const auto& item : v.GetArray()) {
        if (item.IsNull()) { list.push_back(0); continue; }
        if (!item.IsInt64()) return mismatch(item, key, "int64");
        list.push_back(item.GetInt64());
    }
    out = std::move(list);
    return {};
}

// Checks the range before narrowing an int64 into the field. 2147483648 for an int32 field fails,
// with a message carrying the value, the field name and both bounds.
template <class Int>
static Status integerIntoImpl(std::optional<Int>& out, int64_t v, const std::string& name, const char* typeName) {
    if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max())
        return Error(fmt::format("自增ID {} 超出{}字段 {} 范围（{}~{}）", v, typeName, name,
                                 std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max()));
    out = static_cast<Int>(v);
    return {};
}
Status integerInto(std::optional<int64_t>& out, int64_t v, const std::string& name) {
    return integerIntoImpl(out, v, name, "int64");
}
Status integerInto(std::optional<int32_t>& out, int64_t v, const std::string& name) {
    return integerIntoImpl(out, v, name, "int32");
}

// Fields are written in descriptor order.
void writeRecordJson(const Descriptor& d, const void* rec, JsonWriter& w) {
    w.StartObject();
    for (const auto& f : d.fields) {
        if (f.json.empty()) continue;
        w.Key(f.json.data(), static_cast<rapidjson::SizeType>(f.json.size()));
        f.writeJson(rec, w);
    }
    w.EndObject();
}

// key names the containing field in messages; empty means top level, so an array given for SysUser
// yields "cannot unmarshal array into SysUser of type SysUser". Missing or null members leave a
// field as it was, and unknown members are ignored. The first failing field stops the read, with
// earlier fields already set.
Status readRecordJson(const Descriptor& d, void* rec, const rapidjson::Value& obj, const std::string& key) {
    if (!obj.IsObject()) {
        std::string where = key.empty() ? d.typeName : "field \"" + key + "\"";
        return Error(fmt::format("json: cannot unmarshal {} into {} of type {}", jsonTypeName(obj), where, d.typeName));
    }
    for (const auto& f : d.fields) {
        if (f.json.empty()) continue;
        auto it = obj.FindMember(rapidjson::StringRef(f.json.data(), f.json.size()));
        if (it == obj.MemberEnd() || it->value.IsNull()) continue;
        Status st = f.readJson(rec, it->value);
        if (!st) return st;
    }
    return {};
}

}  // namespace mes::model
