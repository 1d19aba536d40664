#pragma once
#include <optional>

#include "http/message.h"

namespace mes::http {

// The authentication guard in front of every group but /auth. Returns the 401
// refusal, or nothing when the request may go on — then the request context
// holds the session's "user_id" and "username".
std::optional<Response> AuthMiddleware(Request& req);

}  // namespace mes::http
