// Logging in as a browser does: captcha from Redis, RSA-encrypted password,
// session cookie; throttling of repeated failures.
#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"
#include "util/time.h"

namespace mes::test {
namespace {

// uuid is the Redis key of the captcha and answer is its value read straight from Redis, so tests
// can log in without reading the image.
struct Captcha {
    std::string uuid;
    std::string answer;
};

// On a body without uuid this records a test failure and returns empty fields, so the caller's
// login is then refused instead of crashing on a missing member.
Captcha freshCaptcha() {
    HttpResponse r = request(sharedServer().baseUrl(), "GET", "/auth/code");
    rapidjson::Document doc;
    doc.Parse(r.body.c_str());
    EXPECT_TRUE(doc.IsObject() && doc.HasMember("uuid")) << r.body;
    if (!doc.IsObject() || !doc.HasMember("uuid")) return {};
    std::string uuid = doc["uuid"].GetString();
    return {uuid, redisGet(uuid)};
}

// The JSON is built by concatenation without escaping, so no argument may contain a quote or
// backslash.
HttpResponse loginWith(const std::string& username, const std::string& cipher, const Captcha& captcha) {
    return request(sharedServer().baseUrl(), "POST", "/auth/login",
                   R"({"username":")" + username + R"(","password":")" + cipher + R"(","uuid":")" + captcha.uuid +
                       R"(","code":")" + captcha.answer + R"("})");
}

// Expected body of a refused login, ending in the newline the server writes after each JSON
// answer.
std::string failure(const char* message) {
    return std::string("{\"success\":false,\"message\":\"") + message + "\"}\n";
}

// Each test makes its own tenant, department and uniquely named user, so failure counts and locks
// kept per user name never carry over between tests.
class LoginApi : public ::testing::Test {
protected:
    void SetUp() override {
        tenantId = insertTenant(db, deptId);
        username = uniqueName("user-");
        userId = insertUser(db, username, tenantId, deptId);
    }
    Db db;
    std::string tenantId, username;
    int64_t deptId = 0, userId = 0;
};

TEST_F(LoginApi, CaptchaIsAPngKeptInRedisForFiveMinutes) {
    HttpResponse r = request(sharedServer().baseUrl(), "GET", "/auth/code");
    ASSERT_EQ(r.status, 200);
    rapidjson::Document doc;
    doc.Parse(r.body.c_str());
    std::string uuid = doc["uuid"].GetString(), img = doc["img"].GetString();
    // 29 characters are the 9 of "code-key-" plus 20 more.
    EXPECT_EQ(uuid.size(), 29u);
    EXPECT_EQ(uuid.rfind("code-key-", 0), 0u);
    EXPECT_EQ(img.rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u);
    std::string answer = redisGet(uuid);
    EXPECT_EQ(answer.size(), 4u);
    long long ttl = redisTtl(uuid);
    // A positive TTL shows an expiry was set; at most 300 seconds is five minutes.
    EXPECT_GT(ttl, 0);
    EXPECT_LE(ttl, 300);
}

TEST_F(LoginApi, SuccessAnswersTheUserWithDeptTenantRolesAndACookie) {
    db.exec("INSERT INTO sys_role (name, tenant_id) VALUES ('r1', '" + tenantId + "')");
    std::string roleId = *db.scalar("SELECT LAST_INSERT_ID()");
    db.exec("INSERT INTO sys_users_roles (user_id, role_id) VALUES (" + std::to_string(userId) + ", " + roleId + ")");

    Captcha captcha = freshCaptcha();
    HttpResponse r = loginWith(username, encryptPassword(kTestDefaultPassword), captcha);
    ASSERT_EQ(r.status, 200) << r.body;
    rapidjson::Document doc;
    doc.Parse(r.body.c_str());
    ASSERT_TRUE(doc.IsObject());
    // Member order is part of the contract: session_expires must come first.
    EXPECT_EQ(std::string(doc.MemberBegin()->name.GetString()), "session_expires");
    // 604800 seconds is seven days; the 5-second margin covers the time between the server
    // answering and this check.
    EXPECT_NEAR(doc["session_expires"].GetInt64(), unixNow() + 604800, 5);
    EXPECT_EQ(std::string(doc["token"].GetString()), "-");
    const auto& user = doc["user"];
    EXPECT_EQ(user["id"].GetInt64(), userId);
    EXPECT_EQ(std::string(user["tenant"]["id"].GetString()), tenantId);
    EXPECT_EQ(user["dept"]["id"].GetInt64(), deptId);
    ASSERT_EQ(user["roleList"].Size(), 1u);
    EXPECT_EQ(std::string(user["roleList"][0]["name"].GetString()), "r1");
    // Neither a password field nor a bcrypt-style hash may leak into the answer.
    EXPECT_EQ(r.body.find("password"), std::string::npos);
    EXPECT_EQ(r.body.find("$2b$"), std::string::npos);

    std::string cookie = r.header("Set-Cookie");
    EXPECT_EQ(cookie.rfind("auth_session=", 0), 0u) << cookie;
    EXPECT_NE(cookie.find("Path=/"), std::string::npos);
    EXPECT_NE(cookie.find("Max-Age=604800"), std::string::npos);
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    // Only the name=value part before the first ';' is sent back as the Cookie header, which must
    // open a route that needs a session.
    HttpResponse page = post(sharedServer(), "/customer/getPage", "{}", cookie.substr(0, cookie.find(';')));
    EXPECT_EQ(page.status, 200) << page.body;

    // The captcha stays valid until it expires.
    EXPECT_EQ(loginWith(username, encryptPassword(kTestDefaultPassword), {captcha.uuid, "x"}).status, 400);
    EXPECT_EQ(loginWith(username, encryptPassword(kTestDefaultPassword), captcha).status, 200);
}

TEST_F(LoginApi, RefusalsAndWhichOfThemCount) {
    const std::string good = encryptPassword(kTestDefaultPassword);
    // Malformed JSON is refused with 400 before any field is checked.
    EXPECT_EQ(request(sharedServer().baseUrl(), "POST", "/auth/login", "{\"username\":").status, 400);
    EXPECT_EQ(loginWith(username, good, {"", "1"}).body, failure("请填写完整信息"));
    EXPECT_EQ(loginWith(username, good, {"code-key-none", "1234"}).body, failure("验证码错误或已失效"));
    EXPECT_EQ(loginWith(uniqueName("ghost-"), good, freshCaptcha()).body, failure("用户不存在"));
    EXPECT_EQ(loginWith(username, encryptPassword("wrong"), freshCaptcha()).body, failure("用户名或密码错误"));
    EXPECT_EQ(loginWith(username, "not-a-cipher", freshCaptcha()).body, failure("用户名或密码错误"));

    // Each state change is undone right after its check so the final login of this test can
    // succeed.
    db.exec("UPDATE tenant SET status='disable' WHERE id='" + tenantId + "'");
    EXPECT_EQ(loginWith(username, good, freshCaptcha()).body, failure("企业已被禁用"));
    db.exec("UPDATE tenant SET status='enable' WHERE id='" + tenantId + "'");

    db.exec("UPDATE sys_user SET dept_id=NULL WHERE id=" + std::to_string(userId));
    HttpResponse noDept = loginWith(username, good, freshCaptcha());
    EXPECT_EQ(noDept.body, failure("用户所属部门不存在"));
    // A refused login must set no session cookie.
    EXPECT_EQ(noDept.header("Set-Cookie"), "");
    db.exec("UPDATE sys_user SET dept_id=" + std::to_string(deptId) + " WHERE id=" + std::to_string(userId));

    // Three counted failures so far (captcha, two passwords): two more lock the name.
    EXPECT_EQ(loginWith(username, encryptPassword("wrong"), freshCaptcha()).status, 400);
    // A fourth counted failure is one short of the lock, so this login still succeeds.
    EXPECT_EQ(loginWith(username, good, freshCaptcha()).status, 200);  // success clears the count
}

TEST_F(LoginApi, FiveWrongPasswordsLockTheNameForThirtyMinutes) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loginWith(username, encryptPassword("wrong"), freshCaptcha()).body, failure("用户名或密码错误"));
    // The captcha here is invalid, so the lock message shows the lock is checked before the
    // captcha.
    HttpResponse locked = loginWith(username, encryptPassword(kTestDefaultPassword), {"code-key-none", "0"});
    EXPECT_EQ(locked.body, failure("账户已锁定，请30分钟后再试"));
}

// Logout needs no session; it clears the cookie with an empty value and Max-Age=0.
TEST(Logout, DeletesTheCookieEvenWithoutOne) {
    HttpResponse r = request(sharedServer().baseUrl(), "POST", "/auth/logout");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"success\":true,\"message\":\"登出成功\"}\n");
    std::string cookie = r.header("Set-Cookie");
    EXPECT_NE(cookie.find("auth_session=;"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("Max-Age=0"), std::string::npos) << cookie;
}

}  // namespace
}  // namespace mes::test
