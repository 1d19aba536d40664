/*
 * Builds test users and sessions in two ways. Tenant, department and user rows go straight into
 * the database as SQL, and logins go through the running server's captcha and /auth/login routes.
 * sessionCookie instead signs a session locally with the test session key, with no server call.
 * loginNewAdmin chains the steps in the order they depend on: insertTenant supplies the department
 * id that insertUser needs, and only then does loginCookie log that user in.
 */
#include "fixtures.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "auth/password.h"
#include "auth/session.h"
#include "util/time.h"

namespace mes::test {
namespace {

// Returns "" when the body is not a JSON object, or when the key is missing or not a string, so a
// failed captcha call gives an empty uuid instead of throwing.
std::string jsonMember(const std::string& body, const char* key) {
    rapidjson::Document doc;
    doc.Parse(body.c_str(), body.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember(key) || !doc[key].IsString()) return {};
    return doc[key].GetString();
}

// LAST_INSERT_ID is per connection, so this must run on the same Db that did the insert; an absent
// result becomes 0.
int64_t lastInsertId(Db& db) { return std::stoll(db.scalar("SELECT LAST_INSERT_ID()").value_or("0")); }

}  // namespace

std::string insertTenant(Db& db, int64_t& deptId) {
    const std::string tenantId = uniqueName("tenant-");
    db.exec("INSERT INTO tenant (id, name, status) VALUES ('" + tenantId + "', '" + tenantId + "', 'enable')");
    // The department hangs under pid 1 and belongs to the new tenant; its auto-increment id is
    // handed back through deptId.
    db.exec("INSERT INTO sys_dept (pid, name, dept_sort, tenant_id) VALUES (1, '" + tenantId + "', 1, '" + tenantId +
            "')");
    deptId = lastInsertId(db);
    return tenantId;
}

int64_t insertUser(Db& db, const std::string& username, const std::string& tenantId, int64_t deptId,
                   const std::string& password) {
    Result<std::string> hash = auth::EncodePassword(password);
    EXPECT_TRUE(hash.ok());
    // If hashing fails, the expectation records it and an empty password is stored, so the later
    // login fails as well.
    db.exec("INSERT INTO sys_user (dept_id, nick_name, username, password, tenant_id) VALUES (" +
            std::to_string(deptId) + ", 'nick', '" + username + "', '" + (hash ? *hash : "") + "', '" + tenantId +
            "')");
    return lastInsertId(db);
}

HttpResponse loginResponse(ServerProcess& server, const std::string& username, const std::string& password) {
    HttpResponse captcha = request(server.baseUrl(), "GET", "/auth/code");
    EXPECT_EQ(captcha.status, 200) << captcha.body;
    const std::string uuid = jsonMember(captcha.body, "uuid");
    // The captcha answer is not in the HTTP reply; it is read from Redis under the uuid that
    // /auth/code returned.
    const std::string answer = redisGet(uuid);
    EXPECT_FALSE(answer.empty()) << "no captcha answer in Redis under " << uuid;
    const std::string body = R"({"username":")" + username + R"(","password":")" + encryptPassword(password) +
                             R"(","uuid":")" + uuid + R"(","code":")" + answer + R"("})";
    return request(server.baseUrl(), "POST", "/auth/login", body);
}

std::string loginCookie(ServerProcess& server, const std::string& username, const std::string& password) {
    HttpResponse login = loginResponse(server, username, password);
    EXPECT_EQ(login.status, 200) << login.body;
    const std::string setCookie = login.header("Set-Cookie");
    EXPECT_FALSE(setCookie.empty()) << "login answered without a session cookie";
    // Keeps only the name=value part before the first ';' and drops attributes such as Path, so
    // the result can be sent back as a Cookie header.
    return login.status == 200 ? setCookie.substr(0, setCookie.find(';')) : std::string();
}

LoggedIn loginNewAdmin(ServerProcess& server, Db& db) {
    LoggedIn admin;
    admin.tenantId = insertTenant(db, admin.deptId);
    admin.username = uniqueName("admin-");
    admin.userId = insertUser(db, admin.username, admin.tenantId, admin.deptId);
    admin.cookie = loginCookie(server, admin.username, kTestDefaultPassword);
    return admin;
}

std::string sessionCookie(int64_t userId, const std::string& username) {
    auth::SessionValues values{{"is_authenticated", true}, {"username", username}, {"login_time", unixNow()}};
    // With userId 0 the session is authenticated but has no user_id, which lets guard tests cover
    // that case.
    if (userId != 0) values["user_id"] = userId;
    return std::string(auth::kSessionName) + "=" +
           auth::encodeSession(kTestSessionKey, auth::kSessionName, values, unixNow());
}

HttpResponse post(ServerProcess& server, const std::string& path, const std::string& body,
                  const std::string& cookie) {
    return request(server.baseUrl(), "POST", path, body, {{"Cookie", cookie}});
}

}  // namespace mes::test
