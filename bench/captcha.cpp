// GET /auth/code per second of the real server (wrk) next to Redis SET per
// second (redis-benchmark) on the same machine. Each captcha is one drawn
// and PNG-encoded image plus one Redis SET with expiry, so the ratio shows
// what drawing costs over the store it needs. redis-benchmark runs before
// and after wrk; its rate is the mean of the two.
//
//   bench-captcha [wrk seconds]     default: 10
//
// Needs the MES_TEST_* variables of the API tests (bench/run sets them),
// wrk and redis-benchmark.
#include <fmt/format.h>

#include <cstdlib>
#include <string>

#include "stack.h"

namespace mes::bench {
namespace {

double redisSetRate() {
    const std::string out = commandOutput("redis-benchmark -h 127.0.0.1 -p " + test::testEnv("MES_TEST_REDIS_PORT") +
                                          " -t set -n 20000 -q 2>&1");
    // Progress lines ("SET: rps=...") come first, separated by carriage
    // returns; the last "SET: " holds the result: "SET: 81967.21 requests
    // per second, p50=0.311 msec".
    auto last = out.rfind("SET: ");
    auto rate = last == std::string::npos ? std::nullopt : numberAfter(out.substr(last), "SET: ");
    if (!rate) giveUp("no rate in the output of redis-benchmark:\n" + out);
    return *rate;
}

}  // namespace
}  // namespace mes::bench

int main(int argc, char** argv) {
    using namespace mes::bench;
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds <= 0) giveUp("usage: bench-captcha [wrk seconds]");

    auto server = startServer();
    const std::string url = server->baseUrl() + "/auth/code";
    // A short run first: font loading, the Redis connection and first-use costs stay out.
    commandOutput("wrk -t2 -c16 -d2s " + url);

    const double setBefore = redisSetRate();
    const std::string out = commandOutput(fmt::format("wrk -t2 -c16 -d{}s {}", seconds, url));
    const double setAfter = redisSetRate();
    std::cout << out;
    if (out.find("Non-2xx") != std::string::npos || out.find("Socket errors") != std::string::npos)
        giveUp("wrk saw failed requests");
    auto codeRate = numberAfter(out, "Requests/sec:");
    if (!codeRate) giveUp("no rate in the output of wrk");
    const double setRate = (setBefore + setAfter) / 2;
    std::cout << fmt::format(
        "figure captcha: GET /auth/code {:.0f}/s (wrk -t2 -c16 -d{}s) vs Redis SET {:.0f}/s "
        "(redis-benchmark -t set -n 20000: {:.0f} before, {:.0f} after) = {:.3f}\n",
        *codeRate, seconds, setRate, setBefore, setAfter, *codeRate / setRate);
    return harnessFailed() ? 1 : 0;
}
