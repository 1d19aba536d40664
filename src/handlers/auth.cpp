/*
 * Serves the health probe, login and logout. Login binds the body, consults the per-username
 * attempt throttle, then checks the captcha, the user row, its tenant, the password and the
 * department in that order. It then writes the user id, name and login time into the session
 * values, loads the roles and answers with the user and one Set-Cookie header built by
 * saveSession. Captcha, unknown-user and password refusals are recorded as failed attempts; tenant
 * and department refusals are not. Logout does not read the session at all.
 */
#include <iostream>

#include "app/settings.h"
#include "auth/captcha_service.h"
#include "auth/password.h"
#include "auth/throttle.h"
#include "handlers/common.h"
#include "handlers/handlers.h"
#include "util/time.h"

namespace mes::handlers {
namespace {

using model::SysUser;

// Saves the session into the answer: one Set-Cookie header.
void saveSession(const Request& req, const auth::SessionValues& values, Response& res) {
    const std::string name = auth::kSessionName;
    // The same now is passed to the encoder and to the cookie header, so the encoded value and the
    // header are built from one instant.
    int64_t now = unixNow();
    std::string value = auth::encodeSession(req.sessionKey ? *req.sessionKey : std::string(), name, values, now);
    res.addHeader("Set-Cookie", auth::sessionCookieHeader(name, value, auth::kSessionMaxAge, now));
}

// The user's roles through the user–role links; read failures leave them empty.
std::vector<model::SysRole> rolesOf(int64_t userId) {
    auto db = db::JdbcClient();
    auto links = db->GetJdbcList<model::SysUsersRoles>(QueryMap{{"userId", Value::integer(userId)}});
    // A failed link read is only logged; the role query still runs, with an empty id list that
    // matches no role.
    if (!links) std::cerr << "数据为空" << std::endl;
    Value roleIds = idListOf(links ? *links : std::vector<model::SysUsersRoles>{}, &model::SysUsersRoles::RoleID);
    auto roles = db->GetJdbcList<model::SysRole>(QueryMap{{"idIn", roleIds}});
    // A failed role read yields no roles instead of failing, so login still succeeds.
    if (!roles) {
        std::cerr << "数据为空" << std::endl;
        return {};
    }
    return std::move(*roles);
}

// The body carries the session expiry as now plus kSessionMaxAge, the constant token "-", and the
// full user object with its tenant, department and roles.
Response loginAnswer(const SysUser& user, int64_t now) {
    rapidjson::StringBuffer buf;
    model::JsonWriter w(buf);
    w.StartObject();
    w.Key("session_expires");
    w.Int64(now + auth::kSessionMaxAge);
    w.Key("token");
    w.String("-");
    w.Key("user");
    model::writeJson(user, w);
    w.EndObject();
    return http::jsonResponse(200, std::string(buf.GetString(), buf.GetSize()));
}

}  // namespace

Response healthCheck(Request&) { return http::succeed("服务运行正常"); }

Response login(Request& req) {
    auto body = bindBody<model::UserLoginRequest>(req);
    if (!body) return http::fail(400, "请求参数错误", body.error().text);
    const std::string username = body->Username.value_or(""), password = body->Password.value_or(""),
                      captchaId = body->CaptchaID.value_or(""), captchaCode = body->CaptchaCode.value_or("");
    // value_or turns a missing field into "", so a null field and an empty string are refused
    // alike.
    if (username.empty() || password.empty() || captchaId.empty() || captchaCode.empty())
        return http::fail(400, "请填写完整信息");

    auto& attempts = auth::loginAttempts();
    // A refusal from the throttle does not itself record an attempt.
    if (auto [allowed, message] = attempts.CheckLoginAttempts(username); !allowed) return http::fail(400, message);
    auto refuseAndCount = [&](const char* message) {
        attempts.RecordLoginAttempt(username, false);
        return http::fail(400, message);
    };
    if (!auth::VerifyCaptcha(captchaId, captchaCode)) return refuseAndCount("验证码错误或已失效");

    auto db = db::JdbcClient();
    SysUser user;
    user.Username = username;
    auto userRead = db->GetJdbcModel(user);
    // A failed read, a missing id, an id of 0 or a missing tenant are all answered as an unknown
    // user and counted as a failed attempt.
    if (!userRead || !user.ID || *user.ID == 0 || !user.TenantId) return refuseAndCount("用户不存在");

    model::Tenant tenant;
    tenant.ID = user.TenantId;
    auto tenantFound = db->FindJdbcModelById(tenant);
    if (!tenantFound || !*tenantFound) return http::fail(400, "企业不存在");
    // Only the exact status "enable" passes; a missing status counts as disabled.
    if (tenant.Status.value_or("") != "enable") return http::fail(400, "企业已被禁用");
    user.Tenant = tenant;

    // The password is tested only after the tenant checks, so a user of a disabled tenant is
    // refused without a password test and without a counted attempt.
    if (!auth::CheckPassword(user.Password, password, app::settings()->rsaPrivateKey))
        return refuseAndCount("用户名或密码错误");

    model::SysDept dept;
    dept.ID = user.DeptId;
    // A user without DeptId skips the query and gets the same missing-department refusal as a
    // missing row.
    auto deptFound = user.DeptId ? db->FindJdbcModelById(dept) : Result<bool>(false);
    if (!deptFound || !*deptFound) return http::fail(400, "用户所属部门不存在");
    user.Dept = dept;

    // The session starts from the request's values, so other keys survive and only these four are
    // overwritten.
    auth::SessionValues session = req.session();
    const int64_t now = unixNow();
    session["user_id"] = *user.ID;
    session["username"] = user.Username.value_or("");
    session["is_authenticated"] = true;
    session["login_time"] = now;

    user.RoleList = rolesOf(*user.ID);
    // Success is recorded only after every check has passed.
    attempts.RecordLoginAttempt(username, true);
    Response res = loginAnswer(user, now);
    saveSession(req, session, res);
    return res;
}

Response logout(Request&) {
    Response res = http::succeed("登出成功");
    res.addHeader("Set-Cookie", auth::sessionDeletionHeader(auth::kSessionName));
    return res;
}

}  // namespace mes::handlers
