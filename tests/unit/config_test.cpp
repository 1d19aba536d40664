/*
 * Checks parseDuration against a table of accepted and rejected texts, then Load on YAML files
 * written to one temporary path. Load must read every known key, ignore unknown sections and leave
 * absent keys at zero, false or empty. Read and parse failures must be reported with fixed
 * prefixes, and a security.file entry must pull security settings from another file.
 */
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "app/config.h"

namespace mes::app {
namespace {

using namespace std::chrono_literals;

TEST(Duration, ParsesTheDurationGrammar) {
    struct Case {
        const char* text;
        std::optional<Duration> want;
    } cases[] = {
        {"30m", 30min},          {"1h30m", 90min},     {"250ms", 250ms}, {"1.5h", 90min},  {"10us", 10us},
        {"7ns", 7ns},            {"-2s", -2s},         {"0", 0s},        {"168h", 168h},   {"1", std::nullopt},
        {"", std::nullopt},      {"5 m", std::nullopt}, {"3d", std::nullopt}, {"h", std::nullopt},
        {"1h-2m", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = parseDuration(c.text);
        EXPECT_EQ(got.ok(), c.want.has_value()) << c.text;
        // Values are compared only when both sides accept. A disagreement about acceptance is
        // already reported on the line above.
        if (got.ok() && c.want) {
            EXPECT_EQ(*got, *c.want) << c.text;
        }
    }
}

// Every write in a test overwrites the same temporary file, and TearDown removes it after the
// test.
class LoadTest : public ::testing::Test {
protected:
    std::string write(const std::string& text) {
        // The temporary ofstream is destroyed at the end of the statement, which flushes and
        // closes the file before Load reads it.
        std::ofstream(path) << text;
        return path;
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string path = ::testing::TempDir() + "config-test.yaml";
};

TEST_F(LoadTest, ReadsEveryKeyAndLeavesAbsentOnesAtZero) {
    auto config = Load(write(R"(
server: {port: ":8080", web_log: true}
jwt: {secret_key: s, access_token_exp: 30m, refresh_token_exp: 168h}
redis: {addr: "127.0.0.1:6379", db: 2}
database: {host: h, port: 3306, user: u, password: "p@ss word", name: mes, log: true}
minio: {addr: "m:9000", user: mu, password: mp, usessl: true}
security: {rsa_private_key: k, session_key: sk, default_password: dp}
unknown: {ignored: 1}
)"));
    ASSERT_TRUE(config.ok()) << config.error().text;
    EXPECT_EQ(config->server.port, ":8080");
    EXPECT_TRUE(config->server.webLog);
    EXPECT_EQ(config->jwt.accessTokenExp, 30min);
    EXPECT_EQ(config->jwt.refreshTokenExp, 168h);
    EXPECT_EQ(config->redis.db, 2);
    // A key absent from its section, here the Redis password, comes back empty.
    EXPECT_EQ(config->redis.password, "");
    EXPECT_EQ(config->database.port, 3306);
    EXPECT_EQ(config->database.password, "p@ss word");
    EXPECT_TRUE(config->minio.usessl);
    EXPECT_EQ(config->security.sessionKey, "sk");

    // A file with only the server port leaves every other field at its zero value.
    auto bare = Load(write("server:\n  port: \":9\"\n"));
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(bare->database.port, 0);
    EXPECT_FALSE(bare->server.webLog);
    EXPECT_EQ(bare->jwt.accessTokenExp, Duration{0});
}

TEST_F(LoadTest, RefusesFilesItCannotReadOrParse) {
    auto missing = Load("/nonexistent/config-dev.yaml");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text.rfind("读取配置文件失败: ", 0), 0u) << missing.error().text;

    // A non-numeric port, a duration without a unit, unclosed YAML and a non-boolean flag all fail
    // with the parse prefix, not the read prefix.
    for (const char* text : {"database:\n  port: abc\n", "jwt:\n  access_token_exp: 30\n", "server: [unclosed\n",
                             "server:\n  web_log: maybe\n"}) {
        auto broken = Load(write(text));
        ASSERT_FALSE(broken.ok()) << text;
        EXPECT_EQ(broken.error().text.rfind("解析配置文件失败: ", 0), 0u) << broken.error().text;
    }
    // An empty path loads without error.
    EXPECT_TRUE(Load("").ok());
}

TEST_F(LoadTest, ReadsSecuritySettingsFromTheNamedFile) {
    std::string securityPath = ::testing::TempDir() + "security-test.yaml";
    std::ofstream(securityPath) << "session_key: from-file\ndefault_password: secret\n";
    // security.file names a second YAML file whose session_key and default_password fill the
    // security section.
    auto config = Load(write("security:\n  file: " + securityPath + "\n"));
    // The file is removed before the checks, so Load must have read it already.
    std::remove(securityPath.c_str());
    ASSERT_TRUE(config.ok()) << config.error().text;
    EXPECT_EQ(config->security.sessionKey, "from-file");
    EXPECT_EQ(config->security.defaultPassword, "secret");
}

}  // namespace
}  // namespace mes::app
