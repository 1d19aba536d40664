#pragma once
// The configuration record and its loader. Every key is optional; an absent
// key leaves the zero value of its type.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "util/result.h"

namespace mes::app {

using Duration = std::chrono::nanoseconds;

struct Config {
    struct Server {
        std::string port;
        bool webLog = false;
    } server;
    struct Jwt {
        std::string secretKey;
        Duration accessTokenExp{};
        Duration refreshTokenExp{};
    } jwt;
    struct Redis {
        std::string addr;
        std::string password;
        int db = 0;
    } redis;
    struct Database {
        std::string host;
        int port = 0;
        std::string user;
        std::string password;
        std::string name;
        bool log = false;
    } database;
    struct Minio {
        std::string addr;
        std::string user;
        std::string password;
        bool usessl = false;
    } minio;
    struct Upload {
        uint64_t maxBytes = 1ULL << 30;
    } upload;
    // The settings that must not live in program text: read from the file
    // named by security.file (relative to the working directory) and/or
    // given inline.
    struct Security {
        std::string rsaPrivateKey;
        std::string sessionKey;
        std::string defaultPassword;
    } security;
    // Flow-number prefixes given to the flow_no rows of a new tenant, by flow type.
    std::map<std::string, std::string> flowNoPrefixes;
};

// "1h30m", "250ms", "-1.5h": decimal numbers with units ns, us (µs), ms, s, m, h.
Result<Duration> parseDuration(const std::string& text);

// Reads and parses the file. Errors: "读取配置文件失败: …", "解析配置文件失败: …".
// An empty path gives an all-zero record.
Result<Config> Load(const std::string& path);

}  // namespace mes::app
