#pragma once
// Shared by the benchmarks that drive the real mes-server process: starting
// it through the API-test harness against the services bench/run started,
// running the outside tools a figure is compared with, and reading a
// process's memory figures. Header-only because every bench/*.cpp becomes an
// executable of its own.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "harness.h"

namespace mes::bench {

// Ends the benchmark with a message; used where a figure cannot be measured.
[[noreturn]] inline void giveUp(const std::string& why) {
    std::cerr << "benchmark failed: " << why << "\n";
    std::exit(1);
}

// True once a harness helper has reported a failure (they report through
// gtest, which is not running tests here).
inline bool harnessFailed() { return ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed(); }

// A server started with the test settings; gives up unless it comes up with
// its database, Redis and object storage clients.
inline std::unique_ptr<test::ServerProcess> startServer() {
    auto server = std::make_unique<test::ServerProcess>();
    if (!server->ready() || harnessFailed()) giveUp("the server did not start: " + server->startError());
    return server;
}

// Standard output of a shell command; gives up when it fails.
inline std::string commandOutput(const std::string& command) {
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) giveUp("cannot run: " + command);
    std::string output;
    char chunk[4096];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get())) output.append(chunk, n);
    if (pclose(pipe.release()) != 0) giveUp("command failed: " + command + "\n" + output);
    return output;
}

// A "Name:   value kB" line of /proc/<pid>/status, in KiB.
inline std::optional<long> procStatusKiB(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(name + ":")) return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    }
    return std::nullopt;
}

// The number that follows label in text (e.g. "Requests/sec:"), if any.
inline std::optional<double> numberAfter(const std::string& text, const std::string& label) {
    auto at = text.find(label);
    if (at == std::string::npos) return std::nullopt;
    const char* start = text.c_str() + at + label.size();
    char* end = nullptr;
    double value = std::strtod(start, &end);
    return end == start ? std::nullopt : std::optional<double>(value);
}

}  // namespace mes::bench
