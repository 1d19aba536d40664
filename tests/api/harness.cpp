/*
 * Runs the API test harness. A gtest global environment recreates the test database from
 * db/schema.sql and starts one mes-server child process that all tests share. Each server gets a
 * YAML config in its own temporary directory and is polled on /auth/health until it answers. HTTP
 * goes through libcurl, while Redis and MariaDB are reached directly through hiredis and the MySQL
 * client library for setup and checks. One RSA key, generated per run, is written into the server
 * config and also encrypts login passwords, so both uses must come from testKey(). Every setting
 * comes from MES_TEST_* environment variables.
 */
#include "harness.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <mysql.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace mes::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Requests get 60 s; each health probe gets only 2 s so one hung probe cannot use up the 20 s
// start limit; stop waits 5 s after SIGTERM before SIGKILL.
constexpr long kRequestTimeoutSeconds = 60;
constexpr long kHealthProbeTimeoutSeconds = 2;
constexpr auto kStartTimeout = 20s;
constexpr auto kStopGrace = 5s;

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // std::ranges::equal also compares lengths, so "ab" and "abc" differ. The cast to unsigned
    // char keeps tolower defined for bytes above 127.
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string trimmed(std::string_view text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// An unreadable file gives an empty string, which recreateTestDatabase reports as a failure.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path sourceDir() {
    // MES_SOURCE_DIR wins when set and non-empty; otherwise the tree is taken as two levels above
    // the server binary.
    if (const char* dir = std::getenv("MES_SOURCE_DIR"); dir && *dir) return dir;
    // The build directory sits in the source tree.
    return fs::path(MES_SERVER_BINARY).parent_path().parent_path();
}

// ---- HTTP -----------------------------------------------------------------

void initCurlOnce() {
    static std::once_flag once;
    // curl_global_init must run once before any easy handle exists; call_once makes that hold even
    // when tests send requests from several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t appendBody(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    // libcurl aborts the transfer when the returned count differs from what it handed over, so the
    // full size is always returned.
    return size * count;
}

// libcurl passes one header line per call, with its CRLF, which trimmed removes. Lines without a
// colon, such as the blank line that ends the headers, are skipped.
size_t collectHeader(char* data, size_t size, size_t count, void* headers) {
    auto* list = static_cast<Headers*>(headers);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        list->clear();  // an interim answer's headers are not the final ones
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        list->emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

// One deleter with three overloads serves all three libcurl handle types.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlDeleter>;
using CurlMime = std::unique_ptr<curl_mime, CurlDeleter>;

// curl_slist_append returns the list head, which is new on the first append. release before reset
// keeps the old head from being freed while the new list still contains it. On failure it returns
// null, and the list stays as it was without the header.
void appendHeader(CurlList& list, const std::string& line) {
    if (curl_slist* extended = curl_slist_append(list.get(), line.c_str())) {
        (void)list.release();
        list.reset(extended);
    }
}

// Case-insensitive, so a caller's "content-type" also suppresses the default Content-Type.
bool hasHeader(const Headers& headers, std::string_view name) {
    return std::ranges::any_of(headers, [&](const auto& header) { return equalsIgnoreCase(header.first, name); });
}

// A transport failure gives status 0 and the body "curl: " plus libcurl's message with no headers,
// so tests see status 0 instead of an exception.
HttpResponse perform(CURL* curl, const std::string& url, const CurlList& headers, long timeoutSeconds) {
    HttpResponse response;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    // NOSIGNAL keeps libcurl's timeouts from using signals in a multithreaded test binary; NOPROXY
    // "*" keeps loopback requests away from any proxy set in the environment.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    if (CURLcode code = curl_easy_perform(curl); code != CURLE_OK) {
        return HttpResponse{0, std::string("curl: ") + curl_easy_strerror(code), {}};
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

HttpResponse exchange(const std::string& baseUrl, const std::string& method, const std::string& path,
                      const std::string& body, const Headers& headers, long timeoutSeconds) {
    initCurlOnce();
    CurlHandle curl(curl_easy_init());
    CurlList list;
    for (const auto& [name, value] : headers) appendHeader(list, name + ": " + value);
    // An empty value makes libcurl leave out the header it would add itself.
    if (!hasHeader(headers, "Content-Type")) appendHeader(list, body.empty() ? "Content-Type:" : "Content-Type: application/json");
    // An empty Expect header stops libcurl from waiting for a 100-continue answer before sending
    // larger bodies.
    appendHeader(list, "Expect:");

    // HEAD uses NOBODY so libcurl does not wait for a body; every other method goes out as a
    // custom verb.
    if (method == "HEAD") {
        curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    // POST, PUT and PATCH always carry a body, so an empty one is sent with length 0. The explicit
    // size lets bodies contain NUL bytes.
    if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    }
    return perform(curl.get(), baseUrl + path, list, timeoutSeconds);
}

// ---- keys -----------------------------------------------------------------

std::string base64(const unsigned char* data, size_t size) {
    // Room for 4 characters per started group of 3 bytes: a 256-byte RSA-2048 ciphertext gives 86
    // groups, which is 344 characters. A negative result leaves the string empty.
    std::string text(4 * ((size + 2) / 3), '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
    text.resize(static_cast<size_t>(std::max(written, 0)));
    return text;
}

struct TestKey {
    // Never freed; it is used until the process ends.
    EVP_PKEY* key = nullptr;  // kept for the whole run
    std::string privateBase64;
};

const TestKey& testKey() {
    // Built once on first use. The private key is exported as DER-encoded PKCS#8 and
    // base64-encoded for the server's config.
    static const TestKey key = [] {
        TestKey made;
        made.key = EVP_RSA_gen(2048);
        PKCS8_PRIV_KEY_INFO* info = made.key ? EVP_PKEY2PKCS8(made.key) : nullptr;
        unsigned char* der = nullptr;
        int size = info ? i2d_PKCS8_PRIV_KEY_INFO(info, &der) : -1;
        if (size > 0) made.privateBase64 = base64(der, static_cast<size_t>(size));
        OPENSSL_free(der);
        PKCS8_PRIV_KEY_INFO_free(info);
        return made;
    }();
    // The static keeps a failed result, so every later call reports the failure again.
    if (key.privateBase64.empty()) ADD_FAILURE() << "generating the test RSA key failed";
    return key;
}

// ---- processes ------------------------------------------------------------

int freePort() {
    // Returns 0 if the socket, bind or getsockname step fails. The port is released before the
    // server binds it from its config.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) close(fd);
    return port;
}

// A normal exit gives its code; death by signal gives the signal number negated, so SIGKILL gives
// -9; any other status gives nullopt.
std::optional<int> decodeWaitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return std::nullopt;
}

// Makes a double-quoted YAML scalar by escaping only quotes and backslashes: a"b becomes "a\"b".
std::string yamlQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string replaceAll(std::string text, std::string_view from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself contains `from` is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// ---- Redis ----------------------------------------------------------------

struct RedisDeleter {
    void operator()(redisContext* context) const { redisFree(context); }
    void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using RedisReply = std::unique_ptr<redisReply, RedisDeleter>;

// Each command opens its own connection with a 2 s connect timeout. %b passes the key with an
// explicit length, so any bytes are allowed. A connection error or an error reply gives null plus
// a test failure.
RedisReply redisRun(const char* command, const std::string& key) {
    timeval timeout{2, 0};
    std::unique_ptr<redisContext, RedisDeleter> context(
        redisConnectWithTimeout("127.0.0.1", std::atoi(testEnv("MES_TEST_REDIS_PORT").c_str()), timeout));
    if (!context || context->err) {
        ADD_FAILURE() << "cannot reach the test Redis: " << (context ? context->errstr : "out of memory");
        return nullptr;
    }
    RedisReply reply(static_cast<redisReply*>(redisCommand(context.get(), command, key.data(), key.size())));
    if (!reply || reply->type == REDIS_REPLY_ERROR) {
        ADD_FAILURE() << "Redis command failed: " << (reply ? reply->str : context->errstr);
        return nullptr;
    }
    return reply;
}

// ---- the shared server ----------------------------------------------------

bool recreateTestDatabase() {
    const std::string name = testEnv("MES_TEST_DB_NAME");
    if (name.empty()) return false;
    // An empty database name connects without selecting a database, which is needed because the
    // database is about to be dropped.
    Db server(std::string{});
    if (!server.exec("DROP DATABASE IF EXISTS `" + name + "`; CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4")) {
        return false;
    }
    const fs::path schema = sourceDir() / "db" / "schema.sql";
    std::string sql = readFile(schema.string());
    if (sql.empty()) {
        ADD_FAILURE() << "cannot read " << schema;
        return false;
    }
    // A second connection opens the new database. Db connects with multi-statements enabled, so
    // the whole schema file runs as one exec.
    Db database;
    return database.exec(sql);
}

class ApiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(recreateTestDatabase()) << "preparing the test database failed";
        server_ = std::make_unique<ServerProcess>();
        ASSERT_TRUE(server_->ready()) << server_->startError();
    }
    void TearDown() override { server_.reset(); }
    ServerProcess* server() const { return server_.get(); }

private:
    std::unique_ptr<ServerProcess> server_;
};

// Registered during static initialisation; gtest then owns the environment, runs SetUp before the
// first test and TearDown after the last.
ApiEnvironment* const apiEnvironment =
    static_cast<ApiEnvironment*>(::testing::AddGlobalTestEnvironment(new ApiEnvironment));

}  // namespace

// Returns the first match, or "" when the header is absent, which reads the same as a header with
// an empty value.
std::string HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoreCase(key, name)) return value;
    }
    return "";
}

// Returns every value in arrival order, for repeated headers such as Set-Cookie.
std::vector<std::string> HttpResponse::headerValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (equalsIgnoreCase(key, name)) values.push_back(value);
    }
    return values;
}

HttpResponse request(const std::string& baseUrl, const std::string& method, const std::string& path,
                     const std::string& body, const Headers& headers) {
    return exchange(baseUrl, method, path, body, headers, kRequestTimeoutSeconds);
}

// Sends a multipart form with one file part; libcurl writes the multipart Content-Type and
// boundary itself. An empty contentType leaves the part's type to libcurl.
HttpResponse uploadFile(const std::string& baseUrl, const std::string& path, const std::string& fieldName,
                        const std::string& fileName, const std::string& bytes, const std::string& cookie,
                        const std::string& contentType) {
    initCurlOnce();
    CurlHandle curl(curl_easy_init());
    CurlMime mime(curl_mime_init(curl.get()));
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_name(part, fieldName.c_str());
    curl_mime_filename(part, fileName.c_str());
    curl_mime_data(part, bytes.data(), bytes.size());
    if (!contentType.empty()) curl_mime_type(part, contentType.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get());

    CurlList list;
    if (!cookie.empty()) appendHeader(list, "Cookie: " + cookie);
    appendHeader(list, "Expect:");
    return perform(curl.get(), baseUrl + path, list, kRequestTimeoutSeconds);
}

const std::string& testPrivateKeyBase64() {
    return testKey().privateBase64;
}

// Uses PKCS#1 v1.5 padding with the run's key, then base64. Failure gives "" with a test failure.
std::string encryptPassword(const std::string& plain) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(testKey().key, nullptr),
                                                                        EVP_PKEY_CTX_free);
    const auto* input = reinterpret_cast<const unsigned char*>(plain.data());
    size_t size = 0;
    if (!context || EVP_PKEY_encrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_encrypt(context.get(), nullptr, &size, input, plain.size()) <= 0) {
        ADD_FAILURE() << "RSA encryption of the test password failed";
        return "";
    }
    std::vector<unsigned char> cipher(size);
    if (EVP_PKEY_encrypt(context.get(), cipher.data(), &size, input, plain.size()) <= 0) {
        ADD_FAILURE() << "RSA encryption of the test password failed";
        return "";
    }
    return base64(cipher.data(), size);
}

std::string testEnv(const char* name) {
    const char* value = std::getenv(name);
    // A missing or empty variable is a non-fatal test failure, and "" is returned, so callers go
    // on with an empty value.
    if (value == nullptr || *value == '\0') {
        ADD_FAILURE() << name << " is not set: run the API tests through scripts/test";
        return "";
    }
    return value;
}

ServerConfig testServerConfig() {
    ServerConfig config;
    config.redisAddr = "127.0.0.1:" + testEnv("MES_TEST_REDIS_PORT");
    config.databasePort = std::atoi(testEnv("MES_TEST_DB_PORT").c_str());
    config.databaseUser = testEnv("MES_TEST_DB_USER");
    config.databasePassword = testEnv("MES_TEST_DB_PASSWORD");
    config.databaseName = testEnv("MES_TEST_DB_NAME");
    config.minioAddr = "127.0.0.1:" + testEnv("MES_TEST_S3_PORT");
    return config;
}

std::string configYaml(const ServerConfig& config, int port) {
    // rawYaml is used as written, apart from replacing every {PORT} with the chosen port.
    if (config.rawYaml) return replaceAll(*config.rawYaml, "{PORT}", std::to_string(port));
    const auto flag = [](bool on) { return on ? "true" : "false"; };
    std::ostringstream yaml;
    yaml << "server:\n"
         << "  port: " << yamlQuoted(config.listenHost + ":" + std::to_string(port)) << "\n"
         << "  web_log: " << flag(config.webLog) << "\n"
         << "jwt:\n"
         << "  secret_key: \"\"\n"
         << "  access_token_exp: 30m\n"
         << "  refresh_token_exp: 168h\n"
         << "redis:\n"
         << "  addr: " << yamlQuoted(config.redisAddr) << "\n"
         << "  password: \"\"\n"
         << "  db: 0\n"
         << "database:\n"
         << "  host: " << yamlQuoted(config.databaseHost) << "\n"
         << "  port: " << config.databasePort << "\n"
         << "  user: " << yamlQuoted(config.databaseUser) << "\n"
         << "  password: " << yamlQuoted(config.databasePassword) << "\n"
         << "  name: " << yamlQuoted(config.databaseName) << "\n"
         << "  log: " << flag(config.databaseLog) << "\n"
         << "minio:\n"
         << "  addr: " << yamlQuoted(config.minioAddr) << "\n"
         << "  user: " << yamlQuoted(config.minioUser) << "\n"
         << "  password: " << yamlQuoted(config.minioPassword) << "\n"
         << "  usessl: false\n"
         << "upload:\n"
         << "  max_bytes: " << config.uploadMaxBytes << "\n"
         << "security:\n"
         << "  rsa_private_key: " << yamlQuoted(testPrivateKeyBase64()) << "\n"
         << "  session_key: " << yamlQuoted(config.sessionKey) << "\n"
         << "  default_password: " << yamlQuoted(config.defaultPassword) << "\n";
    return yaml.str();
}

ServerProcess::ServerProcess(ServerConfig config, WaitForHealth wait) : config_(std::move(config)) {
    start();
    // Start-up lines are checked only for generated configs. A missing line records startError_
    // but leaves the process running.
    if (pid_ > 0 && wait == WaitForHealth::yes && awaitHealth(kStartTimeout) && !config_.rawYaml) {
        // The clients come up in the background after the server already
        // answers; every start-up task prints a line, success or not.
        for (const char* needle : {"数据库的客户端初始化成功", "redis", "minio客户端"})
            if (!waitForOutput(needle)) startError_ = std::string("no start-up line containing ") + needle;
    }
}

ServerProcess::~ServerProcess() {
    // The process is stopped before its directory is removed, because it writes its logs there.
    stop();
    std::error_code ignored;
    if (!workDir_.empty()) fs::remove_all(workDir_, ignored);
}

void ServerProcess::start() {
    const std::string binary = MES_SERVER_BINARY;
    if (access(binary.c_str(), X_OK) != 0) {
        startError_ = "no server binary at " + binary;
        return;
    }
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created path.
    char pattern[] = "/tmp/mes-api-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        startError_ = "cannot create a working directory under /tmp";
        return;
    }
    workDir_ = pattern;
    fs::create_directories(workDir_ + "/config");
    port_ = freePort();
    baseUrl_ = "http://127.0.0.1:" + std::to_string(port_);
    std::ofstream(workDir_ + "/config/config-dev.yaml") << configYaml(config_, port_);

    // Everything the child touches is prepared before fork: after it, only
    // async-signal-safe calls.
    const std::string outPath = workDir_ + "/stdout.log";
    const std::string errPath = workDir_ + "/stderr.log";
    // Taken before fork so the child can tell whether the process that started it is still its
    // parent.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // PR_SET_PDEATHSIG makes the kernel kill the child when its parent dies. The getppid check
        // covers a parent that died before prctl took effect.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Any failed setup step exits with 127, the same code as a failed exec; awaitHealth then
        // reports it as exit status 127.
        if (in < 0 || out < 0 || err < 0 || chdir(workDir_.c_str()) != 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // Runs with no arguments beyond argv[0], in workDir_, where config/config-dev.yaml was
        // written.
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid_ < 0) startError_ = "fork failed";
}

// Checks for an early exit in every round, so a crashed server fails at once with its stderr
// instead of after the full timeout. It probes every 50 ms plus the probe's own time.
bool ServerProcess::awaitHealth(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    HttpResponse last;
    while (Clock::now() < deadline) {
        if (auto status = waitForExit(0ms)) {
            startError_ = "mes-server exited with status " + std::to_string(*status) +
                          " before answering; its standard error:\n" + stderrText();
            return false;
        }
        last = exchange(baseUrl_, "GET", "/auth/health", "", {}, kHealthProbeTimeoutSeconds);
        if (last.status == 200) return true;
        std::this_thread::sleep_for(50ms);
    }
    startError_ = "GET /auth/health gave no 200 within " +
                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
                  " s; last answer " + std::to_string(last.status) + " " + last.body;
    return false;
}

// Polls waitpid with WNOHANG every 20 ms; a 0 ms timeout checks only once. Reaping sets pid_ to -1
// so later kills do not hit a reused pid, and later calls return the stored status.
std::optional<int> ServerProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!exitStatus_ && pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitStatus_ = decodeWaitStatus(status);
            pid_ = -1;
            break;
        }
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(20ms);
    }
    return exitStatus_;
}

void ServerProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // A server that exits within the grace period after SIGTERM is not killed.
    if (waitForExit(kStopGrace)) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    exitStatus_ = decodeWaitStatus(status);
    pid_ = -1;
}

std::string ServerProcess::stdoutText() const {
    return workDir_.empty() ? "" : readFile(workDir_ + "/stdout.log");
}

std::string ServerProcess::stderrText() const {
    return workDir_.empty() ? "" : readFile(workDir_ + "/stderr.log");
}

// Rereads both whole log files every 20 ms until the needle appears in either or the deadline
// passes.
bool ServerProcess::waitForOutput(const std::string& needle, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        if (stdoutText().find(needle) != std::string::npos || stderrText().find(needle) != std::string::npos) {
            return true;
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

ServerProcess& sharedServer() {
    ServerProcess* server = apiEnvironment->server();
    // With no server to return, the process aborts instead of failing one test.
    if (server == nullptr) {
        // Tests run only after the environment set up successfully.
        std::fputs("sharedServer() called before the API environment started it\n", stderr);
        std::abort();
    }
    return *server;
}

Db::Db(std::optional<std::string> database) {
    // nullopt selects MES_TEST_DB_NAME, while an explicit empty string connects without any
    // database.
    const std::string name = database ? *database : testEnv("MES_TEST_DB_NAME");
    const std::string user = testEnv("MES_TEST_DB_USER");
    const std::string password = testEnv("MES_TEST_DB_PASSWORD");
    const unsigned port = static_cast<unsigned>(std::atoi(testEnv("MES_TEST_DB_PORT").c_str()));
    connection_ = mysql_init(nullptr);
    if (connection_ == nullptr) {
        ADD_FAILURE() << "mysql_init failed";
        return;
    }
    // Set before connecting so non-ASCII text round-trips unchanged.
    mysql_options(connection_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (mysql_real_connect(connection_, "127.0.0.1", user.c_str(), password.c_str(),
                           name.empty() ? nullptr : name.c_str(), port, nullptr, CLIENT_MULTI_STATEMENTS) == nullptr) {
        ADD_FAILURE() << "cannot connect to the test database: " << mysql_error(connection_);
        mysql_close(connection_);
        connection_ = nullptr;
    }
}

Db::~Db() {
    if (connection_ != nullptr) mysql_close(connection_);
}

namespace {

bool sqlFailure(MYSQL* connection, const std::string& sql) {
    constexpr size_t kShownSql = 400;
    // Shows at most the first 400 characters of the SQL, and adds " ..." when it was cut.
    ADD_FAILURE() << "SQL failed: " << mysql_error(connection) << "\n  in: " << sql.substr(0, kShownSql)
                  << (sql.size() > kShownSql ? " ..." : "");
    return false;
}

// Runs the statements and hands every result set to onResult; false (with a
// test failure) as soon as one statement fails.
template <class OnResult>
bool runStatements(MYSQL* connection, const std::string& sql, OnResult onResult) {
    if (connection == nullptr) {
        ADD_FAILURE() << "no connection to the test database";
        return false;
    }
    if (mysql_real_query(connection, sql.data(), sql.size()) != 0) return sqlFailure(connection, sql);
    // Every result is stored and freed, and mysql_next_result is called until it returns -1.
    // Stopping early would leave unread results on the connection and make the next query fail.
    while (true) {
        if (MYSQL_RES* result = mysql_store_result(connection)) {
            onResult(result);
            mysql_free_result(result);
        } else if (mysql_field_count(connection) != 0) {
            return sqlFailure(connection, sql);
        }
        int next = mysql_next_result(connection);
        if (next > 0) return sqlFailure(connection, sql);
        if (next < 0) return true;
    }
}

}  // namespace

bool Db::exec(const std::string& sql) {
    return runStatements(connection_, sql, [](MYSQL_RES*) {});
}

std::vector<std::map<std::string, std::optional<std::string>>> Db::query(const std::string& sql) {
    std::vector<std::map<std::string, std::optional<std::string>>> rows;
    bool first = true;
    runStatements(connection_, sql, [&](MYSQL_RES* result) {
        // Only the first result set fills rows; std::exchange returns the old flag and clears it,
        // so later result sets are drained but ignored.
        if (!std::exchange(first, false)) return;
        const unsigned columns = mysql_num_fields(result);
        MYSQL_FIELD* fields = mysql_fetch_fields(result);
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            auto& values = rows.emplace_back();
            for (unsigned i = 0; i < columns; ++i) {
                // NULL columns become nullopt. Values are copied with their lengths, so embedded
                // NUL bytes are kept; a repeated column name keeps the last value.
                values[fields[i].name] =
                    row[i] ? std::optional<std::string>(std::string(row[i], lengths[i])) : std::nullopt;
            }
        }
    });
    return rows;
}

std::optional<std::string> Db::scalar(const std::string& sql) {
    std::optional<std::string> value;
    bool first = true;
    runStatements(connection_, sql, [&](MYSQL_RES* result) {
        if (!std::exchange(first, false)) return;
        MYSQL_ROW row = mysql_fetch_row(result);
        // Takes the first column of the first row of the first result; no row or a NULL value
        // leaves nullopt.
        if (row && mysql_num_fields(result) > 0 && row[0]) value = std::string(row[0], mysql_fetch_lengths(result)[0]);
    });
    return value;
}

std::string uniqueName(std::string_view prefix) {
    // Each thread has its own generator, seeded once. The low 48 bits are printed as 12
    // zero-padded hex digits, so "t" gives a 13-character name.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char digits[13];
    std::snprintf(digits, sizeof digits, "%012llx",
                  static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    return std::string(prefix) + digits;
}

std::string redisGet(const std::string& key) {
    RedisReply reply = redisRun("GET %b", key);
    // A missing key gives a nil reply, which returns "" just as a failure does.
    if (!reply || reply->type != REDIS_REPLY_STRING) return "";
    return std::string(reply->str, reply->len);
}

long long redisTtl(const std::string& key) {
    RedisReply reply = redisRun("TTL %b", key);
    // A failure or a non-integer reply gives -2, the same value Redis gives for a missing key.
    return reply && reply->type == REDIS_REPLY_INTEGER ? reply->integer : -2;
}

}  // namespace mes::test
