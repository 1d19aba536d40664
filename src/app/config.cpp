/*
 * Loads a YAML configuration file into a Config. Load reads the whole file, parses it with
 * yaml-cpp, and hands the root to parse, which reads each known key of each section through typed
 * readers. The readers are chained by all, so the first bad value stops the load. Absent keys keep
 * whatever Config already holds. Security settings may come from a separate file named by
 * security.file. parseDuration turns text such as "1h30m" into a Duration.
 */
#include "app/config.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <yaml-cpp/yaml.h>

namespace mes::app {
namespace {

Result<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error("open " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    // Only bad() is checked: reaching end of file sets eof and fail, which is the normal way rdbuf
    // copying ends.
    if (in.bad()) return Error("read " + path + ": " + std::strerror(errno));
    return text.str();
}

// The member of a section, or an empty node when the section or key is absent.
YAML::Node member(const YAML::Node& section, const char* key) {
    // A section that is present but is not a mapping, such as "redis: 5", is treated like an
    // absent one, so its keys are simply not read.
    if (!section || !section.IsMap()) return YAML::Node();
    return section[key];
}

// Typed readers: an absent or null key leaves the target as it is; a value of
// the wrong type fails the whole file.
Status read(const YAML::Node& node, const char* key, std::string& out) {
    YAML::Node v = member(node, key);
    if (!v || v.IsNull()) return {};
    // A sequence or mapping under a text key fails the file instead of being flattened.
    if (!v.IsScalar()) return Error(std::string("key ") + key + ": expected text");
    out = v.Scalar();
    return {};
}

template <class T>
Status readAs(const YAML::Node& node, const char* key, T& out, const char* typeName) {
    YAML::Node v = member(node, key);
    if (!v || v.IsNull()) return {};
    // as<T> throws when the scalar does not convert. For example, port "abc" becomes the error:
    // key port: cannot read "abc" as an integer.
    try {
        out = v.as<T>();
    } catch (const YAML::Exception&) {
        return Error(std::string("key ") + key + ": cannot read \"" + (v.IsScalar() ? v.Scalar() : "") +
                     "\" as " + typeName);
    }
    return {};
}

Status read(const YAML::Node& node, const char* key, int& out) { return readAs(node, key, out, "an integer"); }
Status read(const YAML::Node& node, const char* key, bool& out) { return readAs(node, key, out, "a boolean"); }
Status read(const YAML::Node& node, const char* key, uint64_t& out) { return readAs(node, key, out, "an integer"); }

Status read(const YAML::Node& node, const char* key, Duration& out) {
    std::string text;
    Status st = read(node, key, text);
    // Empty text, as with an absent key, leaves the target unchanged instead of reaching
    // parseDuration.
    if (!st || text.empty()) return st;
    auto d = parseDuration(text);
    if (!d) return Error(std::string("key ") + key + ": " + d.error().text);
    out = *d;
    return {};
}

// Applies the readers in order and stops at the first failure.
template <class... Steps>
Status all(Steps... steps) {
    Status result;
    ((result.ok() ? (void)(result = steps()) : (void)0), ...);
    return result;
}

Status readSecurity(const YAML::Node& node, Config::Security& out) {
    if (!node || !node.IsMap()) return {};
    return all([&] { return read(node, "rsa_private_key", out.rsaPrivateKey); },
               [&] { return read(node, "session_key", out.sessionKey); },
               [&] { return read(node, "default_password", out.defaultPassword); });
}

// This step runs just before readSecurity on the same node. Keys written inline under security
// therefore override those loaded from the named file.
Status readSecurityFile(const YAML::Node& node, Config::Security& out) {
    std::string file;
    Status st = read(node, "file", file);
    if (!st || file.empty()) return st;
    auto text = readFile(file);
    if (!text) return text.error();
    try {
        return readSecurity(YAML::Load(*text), out);
    } catch (const YAML::Exception& e) {
        return Error(file + ": " + e.what());
    }
}

Status parse(const YAML::Node& root, Config& c) {
    // An empty document gives a Config left as it was, like a file with no keys.
    if (root.IsNull()) return {};
    if (!root.IsMap()) return Error("the document is not a mapping");
    const YAML::Node server = root["server"], jwt = root["jwt"], redis = root["redis"], db = root["database"],
                     minio = root["minio"], upload = root["upload"], security = root["security"],
                     prefixes = root["flow_no_prefixes"];
    Status st = all([&] { return read(server, "port", c.server.port); },
                    [&] { return read(server, "web_log", c.server.webLog); },
                    [&] { return read(jwt, "secret_key", c.jwt.secretKey); },
                    [&] { return read(jwt, "access_token_exp", c.jwt.accessTokenExp); },
                    [&] { return read(jwt, "refresh_token_exp", c.jwt.refreshTokenExp); },
                    [&] { return read(redis, "addr", c.redis.addr); },
                    [&] { return read(redis, "password", c.redis.password); },
                    [&] { return read(redis, "db", c.redis.db); },
                    [&] { return read(db, "host", c.database.host); },
                    [&] { return read(db, "port", c.database.port); },
                    [&] { return read(db, "user", c.database.user); },
                    [&] { return read(db, "password", c.database.password); },
                    [&] { return read(db, "name", c.database.name); },
                    [&] { return read(db, "log", c.database.log); },
                    [&] { return read(minio, "addr", c.minio.addr); },
                    [&] { return read(minio, "user", c.minio.user); },
                    [&] { return read(minio, "password", c.minio.password); },
                    [&] { return read(minio, "usessl", c.minio.usessl); },
                    [&] { return read(upload, "max_bytes", c.upload.maxBytes); },
                    [&] { return readSecurityFile(security, c.security); },
                    [&] { return readSecurity(security, c.security); });
    if (!st) return st;
    // Prefix entries are added to or overwrite flowNoPrefixes. A non-scalar key or value throws
    // from as<std::string>, and Load reports that as a parse failure.
    if (prefixes && prefixes.IsMap())
        for (const auto& item : prefixes) c.flowNoPrefixes[item.first.as<std::string>()] = item.second.as<std::string>();
    return {};
}

}  // namespace

Result<Duration> parseDuration(const std::string& text) {
    const Error bad("time: invalid duration \"" + text + "\"");
    size_t i = 0;
    bool negative = false;
    // The sign is consumed once, before any number. Exactly "0" is the only unitless form
    // accepted, so "-0" fails for lack of a unit.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (text == "0") return Duration{0};
    if (i == text.size()) return bad;
    long double total = 0;
    // Each pass reads one number and the run of non-digits after it as its unit. For "1h30m": 1 ×
    // 3600e9 plus 30 × 60e9 gives 5.4e12 nanoseconds.
    while (i < text.size()) {
        size_t start = i;
        while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
        if (i == start) return bad;
        std::string number = text.substr(start, i - start);
        if (number == ".") return bad;
        size_t unitStart = i;
        while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i])) && text[i] != '.') ++i;
        std::string unit = text.substr(unitStart, i - unitStart);
        long double scale;
        if (unit == "ns") scale = 1;
        else if (unit == "us" || unit == "µs" || unit == "μs") scale = 1e3;
        else if (unit == "ms") scale = 1e6;
        else if (unit == "s") scale = 1e9;
        else if (unit == "m") scale = 60e9;
        else if (unit == "h") scale = 3600e9;
        else if (unit.empty()) return Error("time: missing unit in duration \"" + text + "\"");
        else return Error("time: unknown unit \"" + unit + "\" in duration \"" + text + "\"");
        total += std::stold(number) * scale;
    }
    // The magnitude is checked before the sign is applied. This keeps the int64 conversion from
    // overflowing; 9.2e18 ns is about 292 years.
    if (total > 9.2e18L) return bad;
    return Duration{static_cast<int64_t>(negative ? -total : total)};
}

Result<Config> Load(const std::string& path) {
    Config config;
    // An empty path means no file, and the default Config is returned as is.
    if (path.empty()) return config;
    auto text = readFile(path);
    if (!text) return text.error().wrap("读取配置文件失败: ");
    try {
        // YAML::Load throws on malformed text, and parse can throw while reading flow_no_prefixes.
        // Both cases end in the catch below.
        Status st = parse(YAML::Load(*text), config);
        if (!st) return st.error().wrap("解析配置文件失败: ");
    } catch (const YAML::Exception& e) {
        return Error(std::string("解析配置文件失败: ") + e.what());
    }
    return config;
}

}  // namespace mes::app
