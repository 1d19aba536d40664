// Captcha storage and the Redis client against a real redis-server. The
// shared server's port comes from MES_TEST_REDIS_PORT (tests skip without
// it); the start-up and recovery tests run a private redis-server of their
// own on a free port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "auth/captcha.h"
#include "auth/captcha_service.h"
#include "auth/redis_store.h"
#include "util/base64.h"

using namespace mes::auth;

namespace {

// Reads the shared server's port from the environment. An unset or empty variable gives nullopt,
// which makes the fixture skip; otherwise the text goes through atoi unchecked.
std::optional<int> sharedRedisPort() {
    const char* port = std::getenv("MES_TEST_REDIS_PORT");
    if (!port || !*port) return std::nullopt;
    return std::atoi(port);
}

// Leaves the port at zero so the kernel binds the loopback socket to an unused port. It reads that
// port back with getsockname and closes the socket, so a redis-server started afterwards can take
// the port.
int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::string address(int port) { return "127.0.0.1:" + std::to_string(port); }

// A raw connection for what the client under test does not offer.
class RawRedis {
public:
    explicit RawRedis(int port) : context_(redisConnect("127.0.0.1", port)) {}
    ~RawRedis() { redisFree(context_); }
    // Flattens one reply to text. A reply carrying a string (status, bulk or error) gives that
    // string, and any other reply gives its integer field, so EXISTS answers "1". A null reply, as
    // on a dropped connection, gives "<no reply>".
    std::string run(const std::string& command) {
        auto* reply = static_cast<redisReply*>(redisCommand(context_, command.c_str()));
        if (!reply) return "<no reply>";
        std::string text = reply->str ? std::string(reply->str, reply->len) : std::to_string(reply->integer);
        freeReplyObject(reply);
        return text;
    }

private:
    // Owned by this object and released in the destructor; the connection is not checked for
    // errors after redisConnect.
    redisContext* context_;
};

// A password-protected redis-server of the test's own, stopped when the
// test ends however it ends.
class PrivateRedis {
public:
    // Starts redis-server as a daemon with snapshots and the append-only file off, the log
    // discarded and the password required. started_ only records that the shell command exited
    // with 0, not that the server already accepts connections, which is why the recovery test
    // polls.
    PrivateRedis(int port, std::string password) : port_(port), password_(std::move(password)) {
        std::string command = "redis-server --port " + std::to_string(port) +
                              " --bind 127.0.0.1 --save '' --appendonly no --daemonize yes --dir /tmp" +
                              " --logfile /dev/null --pidfile /tmp/mes-redis-test-" + std::to_string(port) +
                              ".pid --requirepass " + password_;
        started_ = std::system(command.c_str()) == 0;
    }
    // The server requires the password, so the shutdown has to authenticate first; NOSAVE stops it
    // without writing data. Nothing is sent when the start command failed.
    ~PrivateRedis() {
        if (!started_) return;
        RawRedis raw(port_);
        raw.run("AUTH " + password_);
        raw.run("SHUTDOWN NOSAVE");
    }
    bool started() const { return started_; }

private:
    int port_;
    std::string password_;
    bool started_ = false;
};

class SharedRedisTest : public ::testing::Test {
protected:
    // Captures stdout around InitMyRedis so StartUpProbeSucceeds can check the single line it
    // prints. It connects with no password to db 0 and reads the client back from redisClient()
    // after init, so each test uses the one InitMyRedis just published.
    void SetUp() override {
        auto port = sharedRedisPort();
        if (!port) GTEST_SKIP() << "MES_TEST_REDIS_PORT is not set";
        port_ = *port;
        testing::internal::CaptureStdout();
        InitMyRedis(address(port_), "", 0);
        initOutput_ = testing::internal::GetCapturedStdout();
        InitCaptcha("digit");
        client_ = redisClient().get();
    }
    int port_ = 0;
    std::string initOutput_;
    std::shared_ptr<RedisClient> client_;
};

}  // namespace

// The start-up probe must print one timestamped success line. It must also leave key "mes" set to
// "mes-redis" with a TTL in (0, 10] seconds.
TEST_F(SharedRedisTest, StartUpProbeSucceeds) {
    EXPECT_TRUE(std::regex_match(initOutput_, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d redis客户端启动成功\n)")))
        << initOutput_;
    auto probe = client_->get("mes");
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(probe->value_or(""), "mes-redis");
    auto ttl = client_->ttl("mes");
    ASSERT_TRUE(ttl.ok());
    EXPECT_TRUE(*ttl > 0 && *ttl <= 10) << *ttl;
}

// The uuid is "code-key-" plus 20 alphanumerics, and the image is a base64 PNG data URL. The
// answer is four digits stored under the uuid itself, with a TTL of 300 s; values down to 291 are
// allowed for time passing during the test.
TEST_F(SharedRedisTest, GeneratedCaptchaIsStoredForFiveMinutes) {
    auto response = GenerateCaptcha();
    ASSERT_TRUE(response.ok()) << response.error().text;
    EXPECT_TRUE(std::regex_match(response->uuid, std::regex("code-key-[A-Za-z0-9]{20}"))) << response->uuid;

    const std::string prefix = "data:image/png;base64,";
    ASSERT_TRUE(response->img.starts_with(prefix));
    auto png = mes::base64Decode(response->img.substr(prefix.size()));
    ASSERT_TRUE(png.ok());
    EXPECT_TRUE(png->starts_with("\x89PNG"));

    auto answer = client_->get(response->uuid);
    ASSERT_TRUE(answer.ok() && answer->has_value());
    EXPECT_TRUE(std::regex_match(**answer, std::regex("[0-9]{4}")));
    auto ttl = client_->ttl(response->uuid);
    ASSERT_TRUE(ttl.ok());
    EXPECT_TRUE(*ttl > 290 && *ttl <= 300) << *ttl;

    EXPECT_TRUE(VerifyCaptcha(response->uuid, **answer));
    EXPECT_TRUE(VerifyCaptcha(response->uuid, **answer)) << "an answer stays valid until it expires";
    // substr(9) removes the nine characters of "code-key-", so the bare suffix must not verify.
    EXPECT_FALSE(VerifyCaptcha(response->uuid.substr(9), **answer)) << "the prefix is not added on verify";
    std::string wrong = **answer;
    // Changes only the first digit and wraps 9 to 0, so the wrong answer keeps its length and
    // differs in one place. For example, "4821" becomes "5821" and "9821" becomes "0821".
    wrong[0] = wrong[0] == '9' ? '0' : wrong[0] + 1;
    EXPECT_FALSE(VerifyCaptcha(response->uuid, wrong));
}

TEST_F(SharedRedisTest, VerifyComparesInLowerCaseAndRefusesEmptyArguments) {
    ASSERT_TRUE(client_->set("code-key-casetest", "AbC9", 60).ok());
    ASSERT_TRUE(client_->set("code-key-emptytest", "", 60).ok());
    // Case is ignored but nothing else is. A missing digit and a trailing space both fail, and so
    // do an empty stored answer, an empty key and a key that was never issued.
    struct Case {
        std::string key, answer;
        bool expected;
    } cases[] = {
        {"code-key-casetest", "aBc9", true},   {"code-key-casetest", "ABC9", true},
        {"code-key-casetest", "abc", false},   {"code-key-casetest", "abc9 ", false},
        {"code-key-emptytest", "", false},     {"", "AbC9", false},
        {"code-key-never-issued", "AbC9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(VerifyCaptcha(c.key, c.answer), c.expected) << c.key << " / " << c.answer;
}

// Four threads doing 20 sets each keep requests in flight at the same time, so the pool opens more
// than one connection. The pool has to replace any connection the server has closed instead of
// returning an error, or the reads below fail.
TEST_F(SharedRedisTest, ConnectionsClosedByTheServerAreReplaced) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)  // fill the pool with several connections
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) EXPECT_TRUE(client_->set("pooltest", "x", 60).ok());
        });
    for (auto& thread : threads) thread.join();

    RawRedis raw(port_);
    // Kills every normal client connection except this raw one, which includes each connection
    // pooled by client_.
    raw.run("CLIENT KILL TYPE normal SKIPME yes");
    for (int i = 0; i < 10; ++i) {
        auto value = client_->get("pooltest");
        ASSERT_TRUE(value.ok()) << value.error().text;
        EXPECT_EQ(value->value_or(""), "x");
    }
}

// InitMyRedis against a port with no listener must return within 3 s and print exactly one line:
// "redis.err=====" followed by some error text. It must still publish a client.
TEST(RedisStartUp, DownAtStartFailsFastAndRecoversWhenTheServerComes) {
    int port = freePort();
    testing::internal::CaptureStdout();
    auto started = std::chrono::steady_clock::now();
    InitMyRedis(address(port), "s3cret", 2);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_TRUE(output.starts_with("redis.err=====")) << output;
    EXPECT_GT(output.size(), std::string("redis.err=====\n").size());
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;

    auto client = redisClient().get();
    ASSERT_TRUE(client) << "the client is published even when the probe fails";
    InitCaptcha("digit");
    auto failed = GenerateCaptcha();
    ASSERT_FALSE(failed.ok());
    EXPECT_FALSE(failed.error().text.empty());

    PrivateRedis server(port, "s3cret");
    if (!server.started()) GTEST_SKIP() << "redis-server is not available";
    bool up = false;
    // Up to 50 attempts 100 ms apart, about 5 s, give the daemon time to start. The same client
    // object must then succeed without being re-initialised.
    for (int i = 0; i < 50 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        up = client->set("mes", "mes-redis", 10).ok();
    }
    EXPECT_TRUE(up);

    RawRedis raw(port);
    EXPECT_EQ(raw.run("AUTH s3cret"), "OK");
    // Selects db 2, the one passed to InitMyRedis, so EXISTS shows the captcha key landed in the
    // configured database.
    EXPECT_EQ(raw.run("SELECT 2"), "OK");
    auto response = GenerateCaptcha();
    if (response.ok()) {
        EXPECT_EQ(raw.run("EXISTS " + response->uuid), "1") << "written to the configured db";
    } else {
        ADD_FAILURE() << response.error().text;
    }

    // Built directly with the wrong password, a client's writes must fail against this
    // password-protected server.
    RedisClient wrongPassword(address(port), "wrong", 0);
    EXPECT_FALSE(wrongPassword.set("k", "v", 10).ok());
}
