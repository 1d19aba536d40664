// Logins per second of the real server next to bare bcrypt verifications
// per second (cost 10) on the same cores, in alternating rounds. A login is
// one bcrypt verify plus an RSA decryption, a captcha check in Redis and a
// few primary-key reads, so its rate should come close to the bare rate.
//
//   raw    auth::bcryptMatches of the user's stored hash, from 2 threads
//   login  as many POST /auth/login from 2 client threads, each with a
//          captcha fetched (and its answer read from Redis) beforehand,
//          outside the timed part
//
//   bench-login [logins per round] [rounds]     defaults: 32, 3
//
// Needs the MES_TEST_* variables of the API tests (bench/run sets them).
#include <fmt/format.h>
#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "auth/password.h"
#include "fixtures.h"
#include "stack.h"

namespace mes::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreads = 2;
constexpr double kTargetRatio = 0.9;

// Seconds for count calls of work(i), spread over kThreads threads; false
// from any call fails the benchmark.
double timedOnThreads(int count, const std::function<bool(int)>& work) {
    std::atomic<bool> allGood{true};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < count; i += kThreads)
                if (!work(i)) allGood = false;
        });
    }
    for (auto& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!allGood) giveUp("a timed call failed");
    return seconds;
}

std::string uuidOf(const std::string& captchaBody) {
    rapidjson::Document doc;
    doc.Parse(captchaBody.c_str(), captchaBody.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("uuid") || !doc["uuid"].IsString())
        giveUp("GET /auth/code answered without a uuid: " + captchaBody.substr(0, 200));
    return doc["uuid"].GetString();
}

// Login bodies, each with a fresh captcha and its answer.
std::vector<std::string> loginBodies(const test::ServerProcess& server, int count, const std::string& username,
                                     const std::string& encryptedPassword) {
    std::vector<std::string> bodies;
    for (int i = 0; i < count; ++i) {
        test::HttpResponse captcha = test::request(server.baseUrl(), "GET", "/auth/code");
        if (captcha.status != 200) giveUp("GET /auth/code answered " + std::to_string(captcha.status));
        const std::string uuid = uuidOf(captcha.body);
        bodies.push_back(fmt::format(R"({{"username":"{}","password":"{}","uuid":"{}","code":"{}"}})", username,
                                     encryptedPassword, uuid, test::redisGet(uuid)));
    }
    return bodies;
}

}  // namespace
}  // namespace mes::bench

int main(int argc, char** argv) {
    using namespace mes::bench;
    namespace test = mes::test;
    const int perRound = argc > 1 ? std::atoi(argv[1]) : 32;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (perRound <= 0 || rounds <= 0) giveUp("usage: bench-login [logins per round] [rounds]");

    auto server = startServer();
    test::Db db;
    int64_t deptId = 0;
    const std::string tenantId = test::insertTenant(db, deptId);
    const std::string username = test::uniqueName("bench-");
    const int64_t userId = test::insertUser(db, username, tenantId, deptId);
    const std::string storedHash =
        db.scalar("SELECT password FROM sys_user WHERE id = " + std::to_string(userId)).value_or("");
    const std::string encrypted = test::encryptPassword(test::kTestDefaultPassword);
    // One login first: it proves the set-up and warms the server's pools.
    if (test::loginCookie(*server, username, test::kTestDefaultPassword).empty() || harnessFailed())
        giveUp("the first login failed");

    double rawSeconds = 0, loginSeconds = 0;
    for (int round = 0; round < rounds; ++round) {
        const double raw = timedOnThreads(
            perRound, [&](int) { return mes::auth::bcryptMatches(test::kTestDefaultPassword, storedHash); });
        const auto bodies = loginBodies(*server, perRound, username, encrypted);
        const double login = timedOnThreads(perRound, [&](int i) {
            return test::request(server->baseUrl(), "POST", "/auth/login", bodies[i]).status == 200;
        });
        std::cout << fmt::format("round {}: {} bcrypt verifies {:.2f} s, {} logins {:.2f} s\n", round + 1, perRound,
                                 raw, perRound, login);
        rawSeconds += raw;
        loginSeconds += login;
    }
    const double total = static_cast<double>(perRound) * rounds;
    const double rawRate = total / rawSeconds, loginRate = total / loginSeconds;
    std::cout << fmt::format(
        "figure login: {:.1f} logins/s vs {:.1f} bcrypt verifies/s (cost 10, {} threads) = {:.2f} "
        "(target >= {}: {})\n",
        loginRate, rawRate, kThreads, loginRate / rawRate, kTargetRatio,
        loginRate / rawRate >= kTargetRatio ? "met" : "MISSED");
    return harnessFailed() ? 1 : 0;
}
