/*
 * Implements request accessors and the JSON reply builders. The session is decoded lazily on the
 * first call to session() or sessionError() and cached in mutable members, so even a const Request
 * parses its cookie at most once. apiResponseJson builds the reply object and jsonResponse wraps
 * it. fail, succeed and uploadTooLarge compose the two.
 */
#include "http/message.h"

#include <strings.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "util/time.h"

namespace mes::http {

std::string Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    return {};
}

void Request::loadSession() const {
    if (sessionLoaded_) return;
    // Set before decoding, so a missing cookie or failed decode is not retried on every call.
    sessionLoaded_ = true;
    auto cookie = auth::cookieFromHeader(header("Cookie"), auth::kSessionName);
    // With no cookie or no store key, the session stays empty and sessionError stays unset.
    if (!cookie || !sessionKey) return;
    auto decoded = auth::decodeSession(*sessionKey, std::string(auth::kSessionName), *cookie, unixNow());
    if (decoded) session_ = std::move(*decoded);
    else sessionError_ = decoded.error().text;
}

const auth::SessionValues& Request::session() const {
    loadSession();
    return session_;
}

const std::optional<std::string>& Request::sessionError() const {
    loadSession();
    return sessionError_;
}

std::optional<int64_t> Request::sessionUserId() const {
    const auto& values = session();
    auto it = values.find("user_id");
    if (it == values.end()) return std::nullopt;
    // A "user_id" held as any other value type counts as absent.
    if (const auto* id = std::get_if<int64_t>(&it->second)) return *id;
    return std::nullopt;
}

Response jsonResponse(unsigned status, std::string json) {
    Response r;
    r.status = status;
    r.body = std::move(json);
    // Every JSON reply body ends with a line end.
    r.body += '\n';
    return r;
}

std::string apiResponseJson(bool success, const std::string& message, const std::string& error,
                            const std::string& dataJson) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartObject();
    w.Key("success");
    w.Bool(success);
    w.Key("message");
    w.String(message.data(), static_cast<rapidjson::SizeType>(message.size()));
    // An empty dataJson leaves "data" out entirely. Otherwise RawValue copies the text unchecked,
    // so the caller must pass well-formed JSON.
    if (!dataJson.empty()) {
        w.Key("data");
        w.RawValue(dataJson.data(), dataJson.size(), rapidjson::kObjectType);
    }
    if (!error.empty()) {
        w.Key("error");
        w.String(error.data(), static_cast<rapidjson::SizeType>(error.size()));
    }
    w.EndObject();
    return std::string(buf.GetString(), buf.GetSize());
}

Response fail(unsigned status, const std::string& message, const std::string& error) {
    return jsonResponse(status, apiResponseJson(false, message, error));
}

Response succeed(const std::string& message) { return jsonResponse(200, apiResponseJson(true, message)); }

Response uploadTooLarge(uint64_t limitBytes) {
    return fail(413, "上传文件过大，最大允许 " + std::to_string(limitBytes) + " 字节");
}

}  // namespace mes::http
