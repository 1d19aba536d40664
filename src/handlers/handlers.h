#pragma once
// Every route handler: a function of the request, one per route, grouped per
// file by route group.
#include "http/message.h"

namespace mes::handlers {

using http::Request;
using http::Response;

// auth.cpp
Response healthCheck(Request& req);
Response login(Request& req);
Response logout(Request& req);
// captcha.cpp
Response generateCaptcha(Request& req);
// device.cpp
Response deviceGetPage(Request& req);
Response deviceGetList(Request& req);
Response deviceSave(Request& req);
Response deviceUpdate(Request& req);
Response deviceRemove(Request& req);
// minio.cpp
Response fileUpload(Request& req);
Response fileRemove(Request& req);
// customer.cpp
Response customerGetPage(Request& req);
Response customerGetList(Request& req);
Response customerSave(Request& req);
Response customerUpdate(Request& req);
Response customerRemove(Request& req);

}  // namespace mes::handlers
