/*
 * Turns request bodies into records or loose key-value maps, and writes loose values back as JSON.
 * parseJson is the single parse step. bindInto passes the document to the descriptor-driven
 * readRecordJson, bindQueryMap converts each top-level member into a Value tree, and
 * writeValueJson writes such trees out.
 */
#include "model/json.h"

#include <rapidjson/error/en.h>

#include <fmt/format.h>

namespace mes::model {

Result<rapidjson::Document> parseJson(std::string_view body) {
    rapidjson::Document doc;
    doc.Parse(body.data(), body.size());
    // A parse failure becomes an Error with the rapidjson message and the byte offset, so no
    // partly parsed document is returned.
    if (doc.HasParseError())
        return Error(fmt::format("invalid JSON: {} (offset {})", rapidjson::GetParseError_En(doc.GetParseError()),
                                 doc.GetErrorOffset()));
    return doc;
}

Status bindInto(const Descriptor& d, void* rec, std::string_view body) {
    // A body of only spaces, tabs, CR or LF counts as no body and succeeds with the record
    // untouched. The empty key marks the top level, where nested binds pass their own JSON key.
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return {};
    auto doc = parseJson(body);
    if (!doc) return doc.error();
    return readRecordJson(d, rec, *doc, "");
}

Value valueFromJson(const rapidjson::Value& v) {
    switch (v.GetType()) {
        case rapidjson::kNullType: return Value::null();
        case rapidjson::kFalseType: return Value::boolean(false);
        case rapidjson::kTrueType: return Value::boolean(true);
        // Every JSON number, integer or fractional, is read through GetDouble.
        case rapidjson::kNumberType: return Value::number(v.GetDouble());
        case rapidjson::kStringType: return Value::text(std::string(v.GetString(), v.GetStringLength()));
        case rapidjson::kArrayType: {
            std::vector<Value> items;
            for (const auto& item : v.GetArray()) items.push_back(valueFromJson(item));
            return Value::list(std::move(items));
        }
        // Keys and items fill parallel vectors in document order, so a repeated key is kept twice.
        case rapidjson::kObjectType: {
            Value obj;
            obj.kind = Value::Kind::Object;
            for (const auto& m : v.GetObject()) {
                obj.keys.emplace_back(m.name.GetString(), m.name.GetStringLength());
                obj.items.push_back(valueFromJson(m.value));
            }
            return obj;
        }
    }
    return Value::null();
}

Result<QueryMap> bindQueryMap(std::string_view body) {
    QueryMap map;
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return map;
    auto doc = parseJson(body);
    if (!doc) return doc.error();
    if (!doc->IsObject()) return Error("json: cannot unmarshal a non-object value into a query map");
    for (const auto& m : doc->GetObject())
        map[std::string(m.name.GetString(), m.name.GetStringLength())] = valueFromJson(m.value);
    return map;
}

void writeValueJson(const Value& v, JsonWriter& w) {
    switch (v.kind) {
        case Value::Kind::Null: w.Null(); return;
        case Value::Kind::Bool: w.Bool(v.b); return;
        case Value::Kind::Int: w.Int64(v.i); return;
        // Doubles and text go through the same scalarToJson used for record fields, so both print
        // alike.
        case Value::Kind::Double: scalarToJson(v.d, w); return;
        case Value::Kind::Text: scalarToJson(v.s, w); return;
        case Value::Kind::List:
            w.StartArray();
            for (const auto& item : v.items) writeValueJson(item, w);
            w.EndArray();
            return;
        case Value::Kind::Object:
            w.StartObject();
            for (size_t n = 0; n < v.items.size(); ++n) {
                w.Key(v.keys[n].data(), static_cast<rapidjson::SizeType>(v.keys[n].size()));
                writeValueJson(v.items[n], w);
            }
            w.EndObject();
            return;
    }
}

}  // namespace mes::model
