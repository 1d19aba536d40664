// The service shell seen from outside: CORS, the guard, the HTTP layer's own
// answers, and the body log.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "auth/session.h"
#include "fixtures.h"
#include "harness.h"
#include "util/time.h"

namespace mes::test {
namespace {

// Builds a Cookie header value of the form name=payload, where the payload is signed with the test
// session key and stamped with the current time, so the guard's decision depends only on the
// values given.
std::string cookieWith(const auth::SessionValues& values) {
    return std::string(auth::kSessionName) + "=" +
           auth::encodeSession(kTestSessionKey, auth::kSessionName, values, unixNow());
}

// Sends a POST to the shared server with only a Cookie header. The default body "{}" gives routes
// that parse JSON a valid empty object.
HttpResponse postWithCookie(const std::string& path, const std::string& cookie, const std::string& body = "{}") {
    return request(sharedServer().baseUrl(), "POST", path, body, {{"Cookie", cookie}});
}

// Sends raw bytes to the server and returns whatever it answers before closing.
std::string rawExchange(const std::string& bytes) {
    // If socket or connect fails, nothing is sent or read and the function returns an empty
    // string, so the callers' status-line checks fail instead of the test crashing.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Connects over loopback to the shared server's port directly, so bytes that an HTTP client
    // would refuse to send can still reach the server.
    addr.sin_port = htons(static_cast<uint16_t>(sharedServer().port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The 5-second receive timeout bounds the read loop when the server keeps the connection open.
    // recv then fails, and the loop ends with whatever has arrived.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    // Reads only when the whole request went out in one send. MSG_NOSIGNAL turns a write to a
    // socket the server has already closed into an error return instead of SIGPIPE ending the test
    // process.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        char buf[4096];
        // Collects bytes until the server closes the connection (recv returns 0) or recv fails or
        // times out.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

TEST(Shell, MalformedAndOversizedRequestsGetAnAnswerNotACrash) {
    // rfind with position 0 returns 0 only when the answer begins with the given status line, so
    // each check pins the status code rather than just finding it somewhere.
    EXPECT_EQ(rawExchange("NONSENSE\r\n\r\n").rfind("HTTP/1.1 400", 0), 0u);
    // A single 20000-byte header value must be answered with 431 instead of being accepted.
    EXPECT_EQ(rawExchange("GET /auth/health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n")
                  .rfind("HTTP/1.1 431", 0),
              0u);
    // The declared length is 17u << 20 = 17,825,792 bytes, but only "{" follows. The 413 must
    // therefore come from the declared length: a server waiting for the body would let the client
    // time out with an empty answer.
    std::string tooLong = "POST /auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(17u << 20) + "\r\n\r\n{";
    EXPECT_EQ(rawExchange(tooLong).rfind("HTTP/1.1 413", 0), 0u);
    // The server is still there.
    EXPECT_EQ(request(sharedServer().baseUrl(), "GET", "/auth/health").status, 200);
}

TEST(Shell, AnswersJsonWithTheDocumentedContentType) {
    // Without an Origin header, the response carries the JSON content type and Vary: Origin but no
    // Access-Control-Allow-Origin.
    HttpResponse r = request(sharedServer().baseUrl(), "GET", "/auth/health");
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(r.header("Vary"), "Origin");
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "");
}

TEST(Shell, PreflightIsAnsweredBeforeAnyGuard) {
    const std::string base = sharedServer().baseUrl();
    // The preflight targets a guarded path with no cookie and still gets 204, so OPTIONS is
    // answered before the login guard could return 401.
    HttpResponse withOrigin = request(base, "OPTIONS", "/customer/getPage", "", {{"Origin", "http://ui.example"}});
    EXPECT_EQ(withOrigin.status, 204);
    EXPECT_EQ(withOrigin.header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(withOrigin.header("Access-Control-Allow-Methods"), "GET,POST,PUT,DELETE,OPTIONS");
    EXPECT_EQ(withOrigin.header("Access-Control-Allow-Headers"), "Content-Type,Authorization");
    // No Max-Age or Allow-Credentials header is sent, which the wildcard origin above goes along
    // with.
    EXPECT_EQ(withOrigin.header("Access-Control-Max-Age"), "");
    EXPECT_EQ(withOrigin.header("Access-Control-Allow-Credentials"), "");

    // An OPTIONS request with no Origin to an unrouted path still gets 204, but without any CORS
    // headers.
    HttpResponse withoutOrigin = request(base, "OPTIONS", "/no/such/path");
    EXPECT_EQ(withoutOrigin.status, 204);
    EXPECT_EQ(withoutOrigin.header("Access-Control-Allow-Origin"), "");
    EXPECT_EQ(withoutOrigin.header("Access-Control-Allow-Methods"), "");

    // A plain GET carrying an Origin header also gets the wildcard Allow-Origin, not only
    // preflights.
    HttpResponse simple = request(base, "GET", "/auth/health", "", {{"Origin", "http://ui.example"}});
    EXPECT_EQ(simple.header("Access-Control-Allow-Origin"), "*");
}

TEST(Shell, GuardRefusesRequestsWithoutAValidLogin) {
    // A complete, valid session. Every case below starts from it and breaks exactly one thing.
    const auth::SessionValues loggedIn{{"user_id", int64_t{7}}, {"username", std::string("u")},
                                       {"is_authenticated", true}, {"login_time", unixNow()}};
    std::string tampered = cookieWith(loggedIn);
    // Flips the lowest bit of the character at size/2+5, which lies inside the encoded part after
    // the name and "=", so the signed value no longer verifies.
    tampered[tampered.size() / 2 + 5] ^= 1;
    auth::SessionValues integerFlag = loggedIn;
    // The guard needs the boolean true. The integer 1 has to be refused even though it is truthy.
    integerFlag["is_authenticated"] = int64_t{1};

    struct Case {
        const char* name;
        std::string cookie;
    } cases[] = {
        {"no cookie", ""},
        {"tampered cookie", tampered},
        {"cookie signed with another key",
         std::string(auth::kSessionName) + "=" + auth::encodeSession("other", auth::kSessionName, loggedIn, unixNow())},
        {"is_authenticated as the integer 1", cookieWith(integerFlag)},
        {"no is_authenticated", cookieWith({{"user_id", int64_t{7}}})},
    };
    for (const auto& c : cases) {
        // Every case must get the same 401 status and the same body, byte for byte, trailing
        // newline included.
        HttpResponse r = postWithCookie("/customer/getPage", c.cookie);
        EXPECT_EQ(r.status, 401) << c.name;
        EXPECT_EQ(r.body, "{\"success\":false,\"message\":\"请先登录\"}\n") << c.name;
    }
}

TEST(Shell, GuardExpiresSessionsOlderThanSevenDays) {
    // Builds an authenticated session whose login_time lies age seconds in the past.
    auto session = [](int64_t age) {
        return cookieWith({{"user_id", int64_t{7}}, {"is_authenticated", true}, {"login_time", unixNow() - age}});
    };
    // 604800 seconds is seven days. The ±5 second margin keeps the time between building the
    // cookie and the server's check from moving a case across the limit.
    HttpResponse expired = postWithCookie("/device/getList", session(604800 + 5));
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.body, "{\"success\":false,\"message\":\"会话已过期，请重新登录\"}\n");
    // An expired session also makes the server clear the cookie: an empty auth_session value with
    // Max-Age=0.
    std::string deletion = expired.header("Set-Cookie");
    EXPECT_NE(deletion.find("auth_session=;"), std::string::npos) << deletion;
    EXPECT_NE(deletion.find("Max-Age=0"), std::string::npos) << deletion;

    HttpResponse fresh = postWithCookie("/device/getList", session(604800 - 5));
    EXPECT_EQ(fresh.status, 200) << fresh.body;
    // A session still inside the limit is neither re-issued nor cleared.
    EXPECT_EQ(fresh.header("Set-Cookie"), "");

    // A session without login_time passes the guard, so the age check only applies when the field
    // is present.
    HttpResponse noLoginTime = postWithCookie("/device/getList", cookieWith({{"is_authenticated", true}}));
    EXPECT_EQ(noLoginTime.status, 200) << noLoginTime.body;
}

TEST(Shell, UnknownPathsAndMethods) {
    const std::string base = sharedServer().baseUrl();
    // Without a cookie, an unknown path under a guarded prefix gets 401, not 404: the guard runs
    // before routing finds no handler.
    EXPECT_EQ(postWithCookie("/customer/nothing", "").status, 401);
    HttpResponse guardedUnknown = postWithCookie("/customer/nothing", sessionCookie(7));
    EXPECT_EQ(guardedUnknown.status, 404);
    EXPECT_EQ(guardedUnknown.body, "{\"message\":\"Not Found\"}\n");
    // Routes registered under no group answer from the HTTP layer, guard or not.
    HttpResponse unknown = request(base, "POST", "/nowhere/at/all", "{}");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body, "{\"message\":\"Not Found\"}\n");
    // A registered path called with the wrong method gets 405 with a JSON body, not 404.
    HttpResponse wrongMethod = request(base, "POST", "/auth/health", "{}");
    EXPECT_EQ(wrongMethod.status, 405);
    EXPECT_EQ(wrongMethod.body, "{\"message\":\"Method Not Allowed\"}\n");
}

TEST(Shell, BodyThatIsNotJsonIsAParseFailure) {
    // The body is cut off mid-object. The handler answers 500 with its parse-failure message and
    // includes the parser's text under "error".
    HttpResponse r = postWithCookie("/customer/save", sessionCookie(7), R"({"name":)");
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(r.body.find("\"message\":\"参数解析失败\""), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("\"error\":\""), std::string::npos) << r.body;

    // A form-encoded body is parsed as JSON too and fails the same way, so the Content-Type header
    // does not pick a different parser.
    HttpResponse form = request(sharedServer().baseUrl(), "POST", "/customer/getList", "name=x",
                                {{"Cookie", sessionCookie(7)}, {"Content-Type", "application/x-www-form-urlencoded"}});
    EXPECT_EQ(form.status, 500);
    EXPECT_NE(form.body.find("参数解析失败"), std::string::npos) << form.body;
}

TEST(Shell, BodyLogMasksPasswordsAndCoversUnknownPaths) {
    // Uses a private server with webLog on. The shared server runs with it off, which the check at
    // the end of this test relies on.
    ServerConfig config = testServerConfig();
    config.webLog = true;
    ServerProcess server(config);
    ASSERT_TRUE(server.ready()) << server.startError();
    // The login body carries a password so the test can check that the log masks it.
    request(server.baseUrl(), "POST", "/auth/login", R"({"username":"a","password":"TopSecret1","uuid":"x","code":"1"})",
            {{"User-Agent", "log-test"}});
    // Sent after the login. The test waits until this path shows up on stderr before reading the
    // log.
    request(server.baseUrl(), "POST", "/not/routed", "{}");
    ASSERT_TRUE(server.waitForOutput("/not/routed"));
    std::string log = server.stderrText();
    EXPECT_EQ(log.find("TopSecret1"), std::string::npos);
    // The URI is wrapped in the ANSI codes for blue and reset, and remote_ip is followed by the
    // client's port after the colon.
    EXPECT_NE(log.find("URI: \33[34m/auth/login\33[0m, Agent: log-test, remote_ip: 127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find("\"password\":\"******\""), std::string::npos) << log;
    // The response body is logged in green, even for a path that no route handles.
    EXPECT_NE(log.find("Response Body: \33[32m{\"message\":\"Not Found\"}"), std::string::npos) << log;

    // With webLog off, no request body is logged at all.
    EXPECT_EQ(sharedServer().stderrText().find("Request Body:"), std::string::npos);
}

TEST(Shell, StartsWithTheDocumentedLineAndRefusesABadConfiguration) {
    ServerConfig config = testServerConfig();
    // A non-numeric database port makes loading fail, so the process must exit with status 1 and
    // print the config-load error.
    config.rawYaml = "server:\n  port: \":{PORT}\"\ndatabase:\n  port: notanumber\n";
    // WaitForHealth::no, since this process never reaches a healthy state.
    ServerProcess broken(config, WaitForHealth::no);
    EXPECT_EQ(broken.waitForExit(), 1);
    EXPECT_NE(broken.stderrText().find("配置文件加载失败"), std::string::npos);

    // A config holding only the server port is enough to start. The start line then shows an empty
    // host before the port.
    config.rawYaml = "server:\n  port: \":{PORT}\"\n";
    ServerProcess bare(config);
    ASSERT_TRUE(bare.ready()) << bare.startError();
    EXPECT_TRUE(bare.waitForOutput("服务器启动在 http://:" + std::to_string(bare.port())));

    // Without Redis and a database the process serves on and each request fails by itself.
    config.rawYaml = std::string("server:\n  port: \":{PORT}\"\nredis:\n  addr: 127.0.0.1:1\n") +
                     "database:\n  host: 127.0.0.1\n  port: 1\nsecurity:\n  session_key: " + kTestSessionKey + "\n";
    ServerProcess alone(config);
    ASSERT_TRUE(alone.ready()) << alone.startError();
    EXPECT_TRUE(alone.waitForOutput("redis.err====="));
    EXPECT_TRUE(alone.waitForOutput("ping db failed:======>"));
    // Generating a captcha needs Redis, so it fails with 500. A guarded data route fails with the
    // generic system-error body, while the server keeps running.
    HttpResponse captcha = request(alone.baseUrl(), "GET", "/auth/code");
    EXPECT_EQ(captcha.status, 500);
    EXPECT_NE(captcha.body.find("生成验证码失败"), std::string::npos) << captcha.body;
    HttpResponse page = request(alone.baseUrl(), "POST", "/customer/getPage", "{}", {{"Cookie", sessionCookie(7)}});
    EXPECT_EQ(page.status, 500);
    EXPECT_EQ(page.body, "{\"success\":false,\"message\":\"系统错误\"}\n");
}

}  // namespace
}  // namespace mes::test
