#pragma once
// Record descriptors: the one run-time description of every record type on
// which JSON binding and writing, condition maps, statement text and row
// mapping all rest. A record is a plain struct whose fields are std::optional
// in the documented order, with a static `descriptor()`:
//
//   struct Device {
//       std::optional<std::string> ID;
//       std::optional<std::string> Name;
//       static const model::Descriptor& descriptor();
//   };
//   const model::Descriptor& Device::descriptor() {
//       static const model::Descriptor d("Device", {
//           model::field<&Device::ID>("ID", "id", "id", model::IdKind::Uuid),
//           model::field<&Device::Name>("Name", "name", "name"),
//       });
//       return d;
//   }
//
// Descriptors are built once, on first use (thread-safe static init), and are
// immutable afterwards.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "model/value.h"
#include "util/result.h"

namespace mes::model {

enum class Kind { Text, Int64, Int32, Double, Bool, TextList, Int64List, Record, RecordList };
enum class IdKind { None, Uuid, Auto };

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;
struct Descriptor;

// One field of a record. The function pointers work on a record object passed
// as void*; they are made by field<>() below from a pointer to member.
struct Field {
    std::string name;    // field name, e.g. "CreateTime"
    std::string json;    // JSON key; empty = never read from or written to JSON
    std::string column;  // column; empty = not stored
    Kind kind = Kind::Text;
    IdKind idKind = IdKind::None;
    bool tableKey = false;
    const Descriptor& (*nested)() = nullptr;  // element type of Record / RecordList

    bool (*present)(const void* rec) = nullptr;
    void (*clear)(void* rec) = nullptr;
    // Scalars and lists of scalars as a Value (Null when absent); records give Null.
    Value (*get)(const void* rec) = nullptr;
    // Stores a database value given as text (scalars only). Fails on text a
    // number or boolean field cannot hold.
    Status (*setFromSql)(void* rec, const char* data, size_t len) = nullptr;
    // Sets an integer field from an auto-increment value; fails when out of range.
    Status (*setInteger)(void* rec, int64_t v) = nullptr;
    // Sets a text field.
    void (*setText)(void* rec, const std::string& v) = nullptr;
    void (*writeJson)(const void* rec, JsonWriter& w) = nullptr;  // writes null when absent
    Status (*readJson)(void* rec, const rapidjson::Value& v) = nullptr;  // v is not null

    bool stored() const { return !column.empty(); }
};

struct Descriptor {
    Descriptor(std::string typeName, std::vector<Field> fields);
    // The primary key points into fields: a descriptor stays where it was built.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    std::string typeName;  // e.g. "SaleOrderDetail"
    std::string table;     // humpToUnderline(typeName)
    std::vector<Field> fields;

    // The identifier by the primary-key lookup (table_key flag, then "Id",
    // "ID", then any field whose lower-cased name is "id"); nullptr if none.
    const Field* primaryKey() const { return primaryKey_; }
    // Its column: the declared one, else humpToUnderline of the field name.
    std::string primaryKeyColumn() const;
    const Field* byName(std::string_view name) const;
    const Field* byColumn(std::string_view column) const;
    const Field* byJson(std::string_view json) const;

private:
    const Field* primaryKey_ = nullptr;
};

template <class R>
concept Record = requires { { R::descriptor() } -> std::same_as<const Descriptor&>; };

// ---- field<>(): builds a Field from a pointer to an optional member ----

template <class T>
struct KindOf;
template <> struct KindOf<std::string> { static constexpr Kind value = Kind::Text; };
template <> struct KindOf<int64_t> { static constexpr Kind value = Kind::Int64; };
template <> struct KindOf<int32_t> { static constexpr Kind value = Kind::Int32; };
template <> struct KindOf<double> { static constexpr Kind value = Kind::Double; };
template <> struct KindOf<bool> { static constexpr Kind value = Kind::Bool; };
template <> struct KindOf<std::vector<std::string>> { static constexpr Kind value = Kind::TextList; };
template <> struct KindOf<std::vector<int64_t>> { static constexpr Kind value = Kind::Int64List; };

template <class M>
struct MemberTraits;
template <class R, class T>
struct MemberTraits<std::optional<T> R::*> {
    using Rec = R;
    using Type = T;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
struct RecordListOf : std::false_type {};
template <Record E>
struct RecordListOf<std::vector<E>> : std::true_type {
    using Elem = E;
};

// Implemented in descriptor.cpp, per value type.
Value scalarToValue(const std::string& v);
Value scalarToValue(int64_t v);
Value scalarToValue(int32_t v);
Value scalarToValue(double v);
Value scalarToValue(bool v);
Value scalarToValue(const std::vector<std::string>& v);
Value scalarToValue(const std::vector<int64_t>& v);
Status scalarFromSql(std::optional<std::string>& out, const char* data, size_t len);
Status scalarFromSql(std::optional<int64_t>& out, const char* data, size_t len);
Status scalarFromSql(std::optional<int32_t>& out, const char* data, size_t len);
Status scalarFromSql(std::optional<double>& out, const char* data, size_t len);
Status scalarFromSql(std::optional<bool>& out, const char* data, size_t len);
void scalarToJson(const std::string& v, JsonWriter& w);
void scalarToJson(int64_t v, JsonWriter& w);
void scalarToJson(int32_t v, JsonWriter& w);
void scalarToJson(double v, JsonWriter& w);
void scalarToJson(bool v, JsonWriter& w);
void scalarToJson(const std::vector<std::string>& v, JsonWriter& w);
void scalarToJson(const std::vector<int64_t>& v, JsonWriter& w);
Status scalarFromJson(std::optional<std::string>& out, const rapidjson::Value& v, const std::string& key);
Status scalarFromJson(std::optional<int64_t>& out, const rapidjson::Value& v, const std::string& key);
Status scalarFromJson(std::optional<int32_t>& out, const rapidjson::Value& v, const std::string& key);
Status scalarFromJson(std::optional<double>& out, const rapidjson::Value& v, const std::string& key);
Status scalarFromJson(std::optional<bool>& out, const rapidjson::Value& v, const std::string& key);
Status scalarFromJson(std::optional<std::vector<std::string>>& out, const rapidjson::Value& v, const std::string& key);
Status scalarFromJson(std::optional<std::vector<int64_t>>& out, const rapidjson::Value& v, const std::string& key);
Status integerInto(std::optional<int64_t>& out, int64_t v, const std::string& name);
Status integerInto(std::optional<int32_t>& out, int64_t v, const std::string& name);

// Generic record JSON, over descriptors.
void writeRecordJson(const Descriptor& d, const void* rec, JsonWriter& w);
Status readRecordJson(const Descriptor& d, void* rec, const rapidjson::Value& obj, const std::string& key);

template <auto Member>
Field field(std::string name, std::string json, std::string column, IdKind idKind = IdKind::None) {
    using Traits = MemberTraits<decltype(Member)>;
    using R = typename Traits::Rec;
    using T = typename Traits::Type;
    Field f;
    f.name = std::move(name);
    f.json = std::move(json);
    f.column = std::move(column);
    f.idKind = idKind;
    f.present = [](const void* r) { return (static_cast<const R*>(r)->*Member).has_value(); };
    f.clear = [](void* r) { (static_cast<R*>(r)->*Member).reset(); };
    // Named in bind and write-back error texts; one instance per member.
    static const std::string jsonKey = f.json;
    static const std::string fieldName = f.name;
    if constexpr (Record<T>) {
        f.kind = Kind::Record;
        f.nested = &T::descriptor;
        f.get = [](const void*) { return Value{}; };
        f.writeJson = [](const void* r, JsonWriter& w) {
            const auto& m = static_cast<const R*>(r)->*Member;
            if (m) writeRecordJson(T::descriptor(), &*m, w); else w.Null();
        };
        f.readJson = [](void* r, const rapidjson::Value& v) -> Status {
            T value{};
            Status st = readRecordJson(T::descriptor(), &value, v, jsonKey);
            if (st) static_cast<R*>(r)->*Member = std::move(value);
            return st;
        };
    } else if constexpr (RecordListOf<T>::value) {
        using E = typename RecordListOf<T>::Elem;
        f.kind = Kind::RecordList;
        f.nested = &E::descriptor;
        f.get = [](const void*) { return Value{}; };
        f.writeJson = [](const void* r, JsonWriter& w) {
            const auto& m = static_cast<const R*>(r)->*Member;
            if (!m) { w.Null(); return; }
            w.StartArray();
            for (const auto& e : *m) writeRecordJson(E::descriptor(), &e, w);
            w.EndArray();
        };
        f.readJson = [](void* r, const rapidjson::Value& v) -> Status {
            if (!v.IsArray()) return Error("json: cannot bind a non-array value into field \"" + jsonKey + "\"");
            std::vector<E> list;
            list.reserve(v.Size());
            for (const auto& item : v.GetArray()) {
                E e{};
                if (!item.IsNull()) {
                    Status st = readRecordJson(E::descriptor(), &e, item, jsonKey);
                    if (!st) return st;
                }
                list.push_back(std::move(e));
            }
            static_cast<R*>(r)->*Member = std::move(list);
            return {};
        };
    } else {
        f.kind = KindOf<T>::value;
        f.get = [](const void* r) {
            const auto& m = static_cast<const R*>(r)->*Member;
            return m ? scalarToValue(*m) : Value{};
        };
        f.writeJson = [](const void* r, JsonWriter& w) {
            const auto& m = static_cast<const R*>(r)->*Member;
            if (m) scalarToJson(*m, w); else w.Null();
        };
        f.readJson = [](void* r, const rapidjson::Value& v) -> Status {
            return scalarFromJson(static_cast<R*>(r)->*Member, v, jsonKey);
        };
        if constexpr (!IsVector<T>::value) {
            f.setFromSql = [](void* r, const char* data, size_t len) -> Status {
                return scalarFromSql(static_cast<R*>(r)->*Member, data, len);
            };
        }
        if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, int32_t>) {
            f.setInteger = [](void* r, int64_t v) -> Status {
                return integerInto(static_cast<R*>(r)->*Member, v, fieldName);
            };
        }
        if constexpr (std::is_same_v<T, std::string>) {
            f.setText = [](void* r, const std::string& v) { static_cast<R*>(r)->*Member = v; };
        }
    }
    return f;
}

}  // namespace mes::model
