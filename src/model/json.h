#pragma once
// Binding request bodies into records and query maps, and writing records,
// lists and pages as JSON — all generic over record descriptors.
#include <string>
#include <string_view>
#include <vector>

#include "model/descriptor.h"
#include "model/value.h"
#include "util/result.h"

namespace mes::model {

// Parses a JSON text; the error is the reader's own text with its offset.
Result<rapidjson::Document> parseJson(std::string_view body);

// Binds a JSON object into a record. An empty body binds nothing.
Status bindInto(const Descriptor& d, void* rec, std::string_view body);

template <Record R>
Result<R> bindRecord(std::string_view body) {
    R rec{};
    Status st = bindInto(R::descriptor(), &rec, body);
    if (!st) return st.error();
    return rec;
}

// Binds a JSON object into a query map; every number becomes a double.
Result<QueryMap> bindQueryMap(std::string_view body);
Value valueFromJson(const rapidjson::Value& v);
void writeValueJson(const Value& v, JsonWriter& w);

template <Record R>
void writeJson(const R& rec, JsonWriter& w) { writeRecordJson(R::descriptor(), &rec, w); }

template <Record R>
void writeJson(const std::vector<R>& list, JsonWriter& w) {
    w.StartArray();
    for (const auto& rec : list) writeRecordJson(R::descriptor(), &rec, w);
    w.EndArray();
}

// The text of anything writeJson accepts.
template <class T>
std::string toJson(const T& value) {
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
    writeJson(value, w);
    return std::string(buf.GetString(), buf.GetSize());
}

}  // namespace mes::model
