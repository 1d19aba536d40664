#pragma once
// The Redis client shared by all request threads. It keeps a few idle
// connections under a mutex; an operation borrows one (or dials a new one),
// and a connection that fails is closed, so every later operation tries the
// server again: a Redis that is down at start or restarts later is picked up
// without any action. Connect and command time-outs are short so that a
// dead server fails a request quickly instead of hanging it.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util/published.h"
#include "util/result.h"

struct redisContext;

namespace mes::auth {

class RedisClient {
public:
    // address is "host:port" (port 6379 when absent); an empty password
    // sends no AUTH; db other than 0 is SELECTed on each new connection.
    RedisClient(std::string address, std::string password, int db);
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    Status set(const std::string& key, const std::string& value, int expirySeconds);
    // nullopt when the key does not exist.
    Result<std::optional<std::string>> get(const std::string& key);
    // Seconds left; -1 for no expiry, -2 for no such key.
    Result<long long> ttl(const std::string& key);

private:
    struct Reply;
    using ConnectionPtr = std::unique_ptr<redisContext, void (*)(redisContext*)>;

    Result<Reply> run(const std::vector<std::string>& args);
    Result<Reply> runOn(redisContext* context, const std::vector<std::string>& args);
    Result<ConnectionPtr> dial();
    ConnectionPtr borrowIdle();
    void giveBack(ConnectionPtr connection);
    Error failure(redisContext* context) const;

    std::string address_;
    std::string host_;
    int port_ = 6379;
    std::string password_;
    int db_;
    std::mutex mutex_;
    std::vector<ConnectionPtr> idle_;
};

// Creates and publishes the client, then probes the server with SET "mes"
// and writes the outcome to stdout; the client stays published either way.
void InitMyRedis(const std::string& address, const std::string& password, int db);
Published<RedisClient>& redisClient();

}  // namespace mes::auth
