#pragma once
// The request/response body log line. Password values never reach it.
#include <string>
#include <string_view>

#include "http/message.h"

namespace mes::http {

// The body with the values of "password", "oldPass" and "newPass" members
// (at any depth of a JSON body) replaced by "******"; a body that is not JSON
// is returned as it is.
std::string maskSecrets(std::string_view body);

// Writes one line to standard error in the log facility's format.
void logExchange(const Request& req, std::string_view requestBody, const Response& res);

}  // namespace mes::http
