/*
 * Refuses the request with 401 when "is_authenticated" is missing or false, or when "login_time"
 * is older than kSessionMaxAge; the second refusal also deletes the session cookie. Otherwise the
 * guard copies "user_id" and "username" into the request context.
 */
#include "http/guard.h"

#include "util/time.h"

namespace mes::http {
namespace {

template <class T>
const T* sessionValue(const auth::SessionValues& values, const char* key) {
    auto it = values.find(key);
    // Null both when the key is absent and when it holds another alternative of the variant.
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

std::optional<Response> AuthMiddleware(Request& req) {
    const auto& values = req.session();
    const bool* authenticated = sessionValue<bool>(values, "is_authenticated");
    if (!authenticated || !*authenticated) return fail(401, "请先登录");
    if (const int64_t* loginTime = sessionValue<int64_t>(values, "login_time");
        loginTime && unixNow() - *loginTime > auth::kSessionMaxAge) {
        Response refusal = fail(401, "会话已过期，请重新登录");
        refusal.addHeader("Set-Cookie", auth::sessionDeletionHeader(std::string(auth::kSessionName)));
        return refusal;
    }
    if (const int64_t* userId = sessionValue<int64_t>(values, "user_id")) req.contextUserId = *userId;
    if (const std::string* username = sessionValue<std::string>(values, "username")) req.contextUsername = *username;
    return std::nullopt;
}

}  // namespace mes::http
