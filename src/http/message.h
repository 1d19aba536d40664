#pragma once
// What a handler sees of one exchange, and what it answers.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/session.h"
#include "storage/byte_source.h"

namespace mes::http {

struct Request {
    std::string method;
    std::string path;  // without the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                                 // the whole body, for ordinary routes
    storage::ByteSource* bodyStream = nullptr;        // the body as it arrives, for streaming routes
    std::string peer;                                 // ip:port
    const std::string* sessionKey = nullptr;          // the session store's key

    // Values the authentication guard copied from the session.
    std::optional<int64_t> contextUserId;
    std::optional<std::string> contextUsername;

    std::string header(std::string_view name) const;  // case-insensitive; "" when absent

    // The session decoded from the "auth_session" cookie: empty when there is
    // none or it does not verify (then sessionError() says why).
    const auth::SessionValues& session() const;
    const std::optional<std::string>& sessionError() const;
    std::optional<int64_t> sessionUserId() const;

private:
    void loadSession() const;
    mutable bool sessionLoaded_ = false;
    mutable auth::SessionValues session_;
    mutable std::optional<std::string> sessionError_;
};

struct Response {
    unsigned status = 200;
    std::string contentType = "application/json; charset=UTF-8";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    void addHeader(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
};

// A JSON answer: the text followed by a line end.
Response jsonResponse(unsigned status, std::string json);

// {"success","message","data"?,"error"?}; "data" is raw JSON text, left out when empty.
std::string apiResponseJson(bool success, const std::string& message, const std::string& error = "",
                            const std::string& dataJson = "");
Response fail(unsigned status, const std::string& message, const std::string& error = "");
Response succeed(const std::string& message);
// 413: an upload over the configured limit.
Response uploadTooLarge(uint64_t limitBytes);

}  // namespace mes::http
