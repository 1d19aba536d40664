/*
 * Wraps hiredis in a client that keeps a mutex-guarded pool of up to eight idle connections. Each
 * command borrows an idle connection or dials a new one; dialling uses 1 s connect and command
 * timeouts, then sends AUTH and SELECT when configured. Commands are sent with explicit argument
 * lengths, and a connection goes back to the pool after any reply. A failure on a pooled
 * connection is retried once on a fresh connection. InitMyRedis publishes one client for the
 * process and writes a short-lived probe key to report whether Redis answers.
 */
#include "auth/redis_store.h"

#include <hiredis/hiredis.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>

#include <fmt/format.h>

#include "util/time.h"
#include "util/log.h"

namespace mes::auth {
namespace {

constexpr timeval kConnectTimeout{1, 0};
constexpr timeval kCommandTimeout{1, 0};
constexpr size_t kMaxIdle = 8;

void freeContext(redisContext* context) {
    if (context) redisFree(context);
}

// hiredis writes with plain write(2): a write to a connection the server has
// closed would raise SIGPIPE and end the process instead of failing the call.
void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

struct RedisClient::Reply {
    std::unique_ptr<redisReply, void (*)(void*)> ptr{nullptr, freeReplyObject};
    const redisReply* operator->() const { return ptr.get(); }
};

RedisClient::RedisClient(std::string address, std::string password, int db)
    : address_(std::move(address)), password_(std::move(password)), db_(db) {
    ignoreBrokenPipes();
    // The port follows the last colon, so a bracketed IPv6 address such as "[::1]:6379" splits
    // correctly, and the brackets are stripped next. With no colon, host_ is the whole address and
    // port_ keeps its default; an empty host, as in ":6379", becomes 127.0.0.1.
    size_t colon = address_.rfind(':');
    host_ = address_.substr(0, colon);
    if (colon != std::string::npos) port_ = std::atoi(address_.c_str() + colon + 1);
    if (host_.size() >= 2 && host_.front() == '[' && host_.back() == ']') host_ = host_.substr(1, host_.size() - 2);
    if (host_.empty()) host_ = "127.0.0.1";
}

RedisClient::~RedisClient() = default;

Error RedisClient::failure(redisContext* context) const {
    // errstr is an array inside the context, so an empty first byte means hiredis left no message.
    return Error(fmt::format("redis {}: {}", address_, context->errstr[0] ? context->errstr : "connection failed"));
}

Result<RedisClient::Reply> RedisClient::runOn(redisContext* context, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& arg : args) {
        // Passing each argument's length with its pointer keeps binary values, including those
        // with embedded NULs, intact.
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    Reply reply;
    reply.ptr.reset(static_cast<redisReply*>(
        redisCommandArgv(context, static_cast<int>(args.size()), argv.data(), lengths.data())));
    // A null reply means an I/O or protocol error on the context, whose errstr describes it; run
    // does not return such a connection to the pool.
    if (!reply.ptr) return failure(context);
    return reply;
}

Result<RedisClient::ConnectionPtr> RedisClient::dial() {
    ConnectionPtr connection(redisConnectWithTimeout(host_.c_str(), port_, kConnectTimeout), freeContext);
    if (!connection) return Error(fmt::format("redis {}: cannot allocate a connection", address_));
    if (connection->err) return failure(connection.get());
    redisSetTimeout(connection.get(), kCommandTimeout);
    std::vector<std::vector<std::string>> setup;
    // AUTH is sent before SELECT because a password-protected server refuses SELECT until the
    // client authenticates; database 0 needs no SELECT.
    if (!password_.empty()) setup.push_back({"AUTH", password_});
    if (db_ != 0) setup.push_back({"SELECT", std::to_string(db_)});
    for (const auto& command : setup) {
        auto reply = runOn(connection.get(), command);
        if (!reply) return reply.error();
        // An error reply here, such as a wrong password or a bad database index, fails the dial
        // and frees the new connection.
        if ((*reply)->type == REDIS_REPLY_ERROR) return Error((*reply)->str);
    }
    return connection;
}

RedisClient::ConnectionPtr RedisClient::borrowIdle() {
    std::lock_guard lock(mutex_);
    if (idle_.empty()) return ConnectionPtr(nullptr, freeContext);
    ConnectionPtr connection = std::move(idle_.back());
    idle_.pop_back();
    return connection;
}

void RedisClient::giveBack(ConnectionPtr connection) {
    std::lock_guard lock(mutex_);
    // At most eight idle connections are kept; any extra connection is freed when the argument
    // goes out of scope.
    if (idle_.size() < kMaxIdle) idle_.push_back(std::move(connection));
}

// A pooled connection may have been closed by the server since its last use
// (restart, idle time-out); such a failure is retried once on a fresh one.
Result<RedisClient::Reply> RedisClient::run(const std::vector<std::string>& args) {
    // The first pass uses a pooled connection and is skipped when the pool is empty. The second
    // pass always dials a fresh connection, and its failure is returned.
    for (bool fromPool : {true, false}) {
        ConnectionPtr connection = fromPool ? borrowIdle() : ConnectionPtr(nullptr, freeContext);
        if (!connection) {
            if (fromPool) continue;
            auto dialed = dial();
            if (!dialed) return dialed.error();
            connection = std::move(*dialed);
        }
        auto reply = runOn(connection.get(), args);
        if (!reply) {
            if (fromPool) continue;
            return reply.error();
        }
        // The connection is pooled before the reply type is checked, because a server error reply
        // leaves the connection usable; only transport failures discard it.
        giveBack(std::move(connection));
        if ((*reply)->type == REDIS_REPLY_ERROR) return Error((*reply)->str);
        return reply;
    }
    return Error(fmt::format("redis {}: unreachable", address_));
}

Status RedisClient::set(const std::string& key, const std::string& value, int expirySeconds) {
    auto reply = run({"SET", key, value, "EX", std::to_string(expirySeconds)});
    if (!reply) return reply.error();
    return Status::success();
}

Result<std::optional<std::string>> RedisClient::get(const std::string& key) {
    auto reply = run({"GET", key});
    if (!reply) return reply.error();
    // A missing key is a success carrying an empty optional, which callers can tell apart from a
    // Redis error.
    if ((*reply)->type == REDIS_REPLY_NIL) return std::optional<std::string>();
    if ((*reply)->type != REDIS_REPLY_STRING) return Error("redis GET: unexpected reply type");
    return std::optional<std::string>(std::string((*reply)->str, (*reply)->len));
}

Result<long long> RedisClient::ttl(const std::string& key) {
    auto reply = run({"TTL", key});
    if (!reply) return reply.error();
    if ((*reply)->type != REDIS_REPLY_INTEGER) return Error("redis TTL: unexpected reply type");
    // Redis answers -2 for a missing key and -1 for a key without expiry; both come back as
    // ordinary values.
    return (*reply)->integer;
}

void InitMyRedis(const std::string& address, const std::string& password, int db) {
    auto client = std::make_shared<RedisClient>(address, password, db);
    // The client is published before the probe, so it is in place even when the probe fails; the
    // probe key expires after 10 seconds.
    redisClient().publish(client);
    Status probe = client->set("mes", "mes-redis", 10);
    printLine(probe ? nowText() + " redis客户端启动成功\n" : "redis.err=====" + probe.error().text + "\n");
}

Published<RedisClient>& redisClient() {
    static Published<RedisClient> client;
    return client;
}

}  // namespace mes::auth
