#pragma once
// Fixtures the API tests share: a logged-in administrator of a tenant of its
// own, logins through the real captcha and /auth/login, and session cookies
// made with the test servers' session key for tests of the guard.
#include <cstdint>
#include <string>

#include "harness.h"

namespace mes::test {

struct LoggedIn {
    std::string cookie;  // the value of a Cookie header: "auth_session=..."
    int64_t userId = 0;
    std::string tenantId;
    int64_t deptId = 0;  // the tenant's root department
    std::string username;
};

// A new enabled tenant with its root department and a user in it whose
// password is kTestDefaultPassword, written straight into the database, then
// logged in through /auth/login. The tenant has no flow_no rows: tests add
// the ones they need. Failures are test failures; the cookie is then empty.
LoggedIn loginNewAdmin(ServerProcess& server, Db& db);

// GET /auth/code, the answer read from Redis, then POST /auth/login with the
// password encrypted as the front end does.
HttpResponse loginResponse(ServerProcess& server, const std::string& username, const std::string& password);
// The session cookie of a successful login; "" (and a test failure) otherwise.
std::string loginCookie(ServerProcess& server, const std::string& username, const std::string& password);

// A Cookie header value holding a session signed with kTestSessionKey: a
// logged-in session of userId, or without "user_id" when userId is 0.
std::string sessionCookie(int64_t userId, const std::string& username = "tester");

// POST of a JSON body with the session cookie.
HttpResponse post(ServerProcess& server, const std::string& path, const std::string& body,
                  const std::string& cookie);

// Inserts an enabled tenant and its root department; returns the tenant id
// and sets deptId.
std::string insertTenant(Db& db, int64_t& deptId);
// Inserts a user with the bcrypt hash of password; returns its id.
int64_t insertUser(Db& db, const std::string& username, const std::string& tenantId, int64_t deptId,
                   const std::string& password = kTestDefaultPassword);

}  // namespace mes::test
