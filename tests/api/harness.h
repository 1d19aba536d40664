#pragma once
// Harness of the API tests: they drive the real mes-server process over HTTP
// against the MariaDB, Redis and S3 servers that scripts/test starts on free
// loopback ports and announces in the environment (MES_TEST_DB_PORT,
// MES_TEST_REDIS_PORT, MES_TEST_S3_PORT, MES_TEST_DB_USER,
// MES_TEST_DB_PASSWORD, MES_TEST_DB_NAME, MES_SOURCE_DIR).
//
// Once per run a global environment recreates the test database, loads
// db/schema.sql and starts one shared server (sharedServer()). Tests share
// that database, so each one makes its own tenant, user names and codes with
// uniqueName() and never relies on a table being empty.
//
// Failures to reach a service are reported as gtest failures at the call;
// none of these helpers throws.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

struct st_mysql;

namespace mes::test {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    // 0 when no HTTP answer came; body then holds the transport error.
    long status = 0;
    std::string body;
    Headers headers;  // as received, in order

    // First value of the header, compared case-insensitively; "" when absent.
    std::string header(std::string_view name) const;
    // Every value of the header, in order (Set-Cookie may come several times).
    std::vector<std::string> headerValues(std::string_view name) const;
};

// One HTTP exchange. A non-empty body is sent as application/json unless the
// given headers name another Content-Type.
HttpResponse request(const std::string& baseUrl, const std::string& method, const std::string& path,
                     const std::string& body = "", const Headers& headers = {});

// POST of one file as multipart/form-data under fieldName. cookie is the value
// of the Cookie header ("name=value; ..."); empty sends none. Without a
// contentType libcurl derives the part's type from the file name's extension.
HttpResponse uploadFile(const std::string& baseUrl, const std::string& path, const std::string& fieldName,
                        const std::string& fileName, const std::string& bytes, const std::string& cookie = "",
                        const std::string& contentType = "");

// The secrets every test server is given.
inline constexpr const char* kTestSessionKey = "api-test-session-key-6f1c2a9d4e8b7035";
inline constexpr const char* kTestDefaultPassword = "Init#Pass2024";

// Base64 of the PKCS#8 DER private key that test servers decrypt passwords
// with: one 2048-bit key, generated on first use and kept for the run.
const std::string& testPrivateKeyBase64();
// The password as the front end sends it: RSA PKCS#1 v1.5 with the public
// half of the test key, base64.
std::string encryptPassword(const std::string& plain);

// Settings of a server under test. testServerConfig() fills them from the
// environment; change fields to start a server whose database or Redis is
// unreachable, with logging on, and so on.
struct ServerConfig {
    // Listen address host; empty gives ":PORT". The port is always picked free.
    std::string listenHost;
    bool webLog = false;
    bool databaseLog = false;
    std::string redisAddr;
    std::string databaseHost = "127.0.0.1";
    int databasePort = 0;
    std::string databaseUser;
    std::string databasePassword;
    std::string databaseName;
    std::string minioAddr;
    std::string minioUser = "S3RVER";
    std::string minioPassword = "S3RVER";
    long long uploadMaxBytes = 1073741824;
    std::string sessionKey = kTestSessionKey;
    std::string defaultPassword = kTestDefaultPassword;
    // When set, written as the configuration file instead of the fields above;
    // every "{PORT}" in it becomes the picked listen port.
    std::optional<std::string> rawYaml;
};

ServerConfig testServerConfig();
// The configuration file the harness writes for these settings and port.
std::string configYaml(const ServerConfig& config, int port);

enum class WaitForHealth { yes, no };

// A mes-server child process in a temporary working directory of its own
// (config/config-dev.yaml in it), its standard output and error captured to
// files. The constructor returns once GET /auth/health answers 200 and (unless
// rawYaml is given) the start-up lines of the database, Redis and object
// storage clients have shown, or after the time-outs; ready() and
// startError() tell which. With WaitForHealth::no it returns
// at once and ready() only says the process was started. The destructor ends
// the process (SIGTERM, then SIGKILL) and removes the directory. Not
// thread-safe.
class ServerProcess {
public:
    explicit ServerProcess(ServerConfig config = testServerConfig(), WaitForHealth wait = WaitForHealth::yes);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ready() const { return startError_.empty(); }
    const std::string& startError() const { return startError_; }
    const std::string& baseUrl() const { return baseUrl_; }
    int port() const { return port_; }
    // The server's process id; -1 once it has ended or when it never started.
    pid_t pid() const { return pid_; }
    const ServerConfig& config() const { return config_; }

    std::string stdoutText() const;
    std::string stderrText() const;
    // True once the needle shows on standard output or error within the time.
    bool waitForOutput(const std::string& needle,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // The exit status once the process has ended within the time, for servers
    // expected to stop on their own; -signal when a signal ended it.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    void start();
    bool awaitHealth(std::chrono::milliseconds timeout);
    void stop();

    ServerConfig config_;
    std::string workDir_;
    std::string baseUrl_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
    std::string startError_;
};

// The server all tests share, started by the global environment.
ServerProcess& sharedServer();

// A connection to the test database over the MariaDB C API (or to the named
// database; "" connects to none). A failed statement is a test failure
// carrying the server's message and the SQL.
class Db {
public:
    explicit Db(std::optional<std::string> database = std::nullopt);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    bool connected() const { return connection_ != nullptr; }
    // Runs one or more statements separated by ";".
    bool exec(const std::string& sql);
    std::vector<std::map<std::string, std::optional<std::string>>> query(const std::string& sql);
    // First column of the first row; nullopt without rows or for NULL.
    std::optional<std::string> scalar(const std::string& sql);

private:
    st_mysql* connection_ = nullptr;
};

// prefix followed by 12 random hex digits: 2^48 values, short enough for
// every id and code column.
std::string uniqueName(std::string_view prefix);

// Value of a Redis key in the test Redis; "" when the key does not exist
// (redisTtl tells the two apart).
std::string redisGet(const std::string& key);
// Seconds to live; -1 for a key without expiry, -2 for a missing key.
long long redisTtl(const std::string& key);

// Value of a variable the test run needs; a test failure names it when unset.
std::string testEnv(const char* name);

}  // namespace mes::test
