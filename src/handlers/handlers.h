/*
 * Each handler takes the Request by non-const reference and returns a complete Response, so its
 * status, JSON body and any headers such as Set-Cookie are settled inside the handler. Entity
 * groups follow the GetPage, GetList, Save, Update and Remove pattern; the extra routes cover
 * login, logout, captcha, upload, menu building, batch grants and passwords.
 */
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
// user.cpp
Response userGetPage(Request& req);
Response userGetList(Request& req);
Response userSave(Request& req);
Response userUpdate(Request& req);
Response userRemove(Request& req);
// userUpdatePass acts on the session's user, while userResetPass acts on the id in the body.
Response userUpdatePass(Request& req);
Response userResetPass(Request& req);
// roles.cpp
Response roleGetPage(Request& req);
Response roleGetList(Request& req);
Response roleSave(Request& req);
Response roleUpdate(Request& req);
Response roleRemove(Request& req);
// role_menu.cpp
Response rolesMenusGetList(Request& req);
Response rolesMenusBatchSave(Request& req);
// menu.cpp
Response menuBuild(Request& req);
Response menuGetList(Request& req);
Response menuSave(Request& req);
Response menuUpdate(Request& req);
Response menuRemove(Request& req);
// dept.cpp
Response deptGetList(Request& req);
Response deptSave(Request& req);
Response deptUpdate(Request& req);
Response deptRemove(Request& req);
// tenant.cpp
Response tenantGetPage(Request& req);
Response tenantGetList(Request& req);
Response tenantSave(Request& req);
Response tenantUpdate(Request& req);
Response tenantRemove(Request& req);
// customer.cpp
Response customerGetPage(Request& req);
Response customerGetList(Request& req);
Response customerSave(Request& req);
Response customerUpdate(Request& req);
Response customerRemove(Request& req);

}  // namespace mes::handlers
