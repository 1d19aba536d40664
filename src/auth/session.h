#pragma once
// The session lives entirely in one signed cookie. The cookie value carries
// the session's values with their types (boolean, 64-bit integer, text) and
// the time it was signed; an HMAC-SHA256 over cookie name, time stamp and
// values makes any alteration detectable. Values are readable by the client,
// not secret. All functions here are pure and safe to call from any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/result.h"

namespace mes::auth {

using SessionValue = std::variant<bool, int64_t, std::string>;
using SessionValues = std::map<std::string, SessionValue>;

inline constexpr const char* kSessionName = "auth_session";
inline constexpr int kSessionMaxAge = 604800;
// A signed value older than this is refused whatever it holds; the guard's
// own expiry, counted from the login, is the shorter one.
inline constexpr int64_t kSignedValueMaxAge = 4 * int64_t{kSessionMaxAge};
// Tolerated difference between the signer's and the reader's clocks.
inline constexpr int64_t kClockSkew = 300;

std::string encodeSession(const std::string& key, const std::string& name, const SessionValues& values,
                          int64_t nowUnix);
// Fails when the value is malformed, its signature does not verify, or its
// time stamp is older than kSignedValueMaxAge or further than kClockSkew
// ahead of nowUnix.
Result<SessionValues> decodeSession(const std::string& key, const std::string& name, std::string_view cookieValue,
                                    int64_t nowUnix);

// Set-Cookie value for a session cookie that the browser keeps maxAgeSeconds.
std::string sessionCookieHeader(const std::string& name, const std::string& value, int maxAgeSeconds,
                                int64_t nowUnix);
// Set-Cookie value that makes the browser drop the cookie at once.
std::string sessionDeletionHeader(const std::string& name);

// The value of the first cookie called name in a Cookie request header.
std::optional<std::string> cookieFromHeader(std::string_view cookieHeader, std::string_view name);

// HTTP date, e.g. "Thu, 01 Jan 1970 00:00:01 GMT".
std::string httpDate(int64_t unixSeconds);

}  // namespace mes::auth
