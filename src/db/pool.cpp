/*
 * Keeps a bounded pool of MySQL connections, handed out as Leases that give themselves back on
 * release. It also holds the start-up code that builds, checks and publishes the process-wide pool
 * and client. acquire reuses an idle connection, opens a new one below MaxOpenConns, or waits for
 * giveBack. A failed open starts a growing back-off during which later opens fail at once. One
 * mutex guards the counters and the idle list.
 */
#include "db/pool.h"

#include <thread>
#include <vector>

#include <errmsg.h>
#include <fmt/format.h>

#include "db/client.h"
#include "util/time.h"
#include "util/log.h"

namespace mes::db {
namespace {

using Clock = std::chrono::steady_clock;
// After each failed connect the back-off doubles up to a ceiling: 250, 500, 1000, 2000, 2000 ms.
constexpr std::chrono::milliseconds kFirstBackoff{250};
constexpr std::chrono::milliseconds kMaxBackoff{2000};
constexpr std::chrono::seconds kAcquireWait{30};
// An idle connection unused for longer than this is pinged before reuse.
constexpr std::chrono::seconds kPingAfterIdle{5};

void initLibraryOnce() {
    static std::once_flag once;
    // mysql_library_init must run once before threads use the client library, and call_once keeps
    // concurrent pool constructions from racing on it.
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

std::string mysqlError(MYSQL* conn) { return fmt::format("Error {}: {}", mysql_errno(conn), mysql_error(conn)); }

}  // namespace

// Percent-encodes every byte except letters, digits and -_.~, and turns a space into +. For
// example, a b@c becomes a+b%40c.
std::string queryEscape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else if (c == ' ') out += '+';
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

Config DefaultConfig(const std::string& user, const std::string& password, const std::string& host, int port,
                     const std::string& dbName) {
    Config c;
    c.User = user;
    // Password holds the encoded form for the DSN text, while RawPassword keeps the text that
    // connect passes to mysql_real_connect.
    c.Password = queryEscape(password);
    c.RawPassword = password;
    c.Host = host;
    c.Port = port;
    c.DBName = dbName;
    return c;
}

std::string Config::DSN() const {
    return fmt::format("{}:{}@tcp({}:{})/{}?charset={}&parseTime={}&loc={}", User, Password, Host, Port, DBName,
                       Charset, ParseTime ? "true" : "false", Loc);
}

Lease& Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        // This lease's own connection goes back to its pool before the other's is taken over. The
        // source is left empty, so its later release does nothing.
        release();
        pool_ = std::exchange(other.pool_, nullptr);
        conn_ = std::exchange(other.conn_, nullptr);
        created_ = other.created_;
        broken_ = other.broken_;
    }
    return *this;
}

void Lease::release() {
    if (pool_ && conn_) pool_->giveBack(conn_, created_, broken_);
    pool_ = nullptr;
    conn_ = nullptr;
}

Pool::Pool(Config config) : config_(std::move(config)) { initLibraryOnce(); }

Pool::~Pool() {
    for (auto& idle : idle_) mysql_close(idle.conn);
}

Result<MYSQL*> Pool::connect() {
    MYSQL* conn = mysql_init(nullptr);
    if (!conn) return Error("mysql_init: out of memory");
    // Connects give up after 5 seconds, and reads and writes after 60, which bounds how long a
    // request waits on an unreachable server.
    unsigned timeout = 5;
    unsigned ioTimeout = 60;
    mysql_optionsv(conn, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_optionsv(conn, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
    mysql_optionsv(conn, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
    mysql_optionsv(conn, MYSQL_SET_CHARSET_NAME, config_.Charset.c_str());
    if (!mysql_real_connect(conn, config_.Host.c_str(), config_.User.c_str(), config_.RawPassword.c_str(),
                            config_.DBName.c_str(), static_cast<unsigned>(config_.Port), nullptr, 0)) {
        std::string error = mysqlError(conn);
        mysql_close(conn);
        return Error(error);
    }
    return conn;
}

Result<Lease> Pool::acquire() {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!idle_.empty()) {
            // Connections come off the back, most recently returned first. A connection is closed
            // and its slot freed if it is past its lifetime or idle limit, or if it fails the ping
            // made after more than 5 s idle.
            Idle idle = idle_.back();
            idle_.pop_back();
            auto now = Clock::now();
            bool expired = now - idle.created > config_.ConnMaxLifetime || now - idle.idleSince > config_.ConnMaxIdleTime;
            if (!expired && (now - idle.idleSince < kPingAfterIdle || mysql_ping(idle.conn) == 0))
                return Lease(this, idle.conn, idle.created);
            mysql_close(idle.conn);
            --open_;
        }
        if (open_ < config_.MaxOpenConns) break;
        // Waits while every slot is in use. The loop rechecks the idle list, since another thread
        // may take a freed connection first.
        if (!freed_.wait_for(lock, kAcquireWait, [&] { return !idle_.empty() || open_ < config_.MaxOpenConns; }))
            return Error("timed out waiting for a free database connection");
    }
    // Within the back-off window no connect is tried, and the previous error text is returned at
    // once.
    if (Clock::now() < retryAfter_) return Error(lastError_);
    // The slot is counted before unlocking, so concurrent acquires cannot open past MaxOpenConns
    // while this connect runs without the lock.
    ++open_;
    lock.unlock();
    auto conn = connect();
    lock.lock();
    if (!conn) {
        --open_;
        freed_.notify_one();
        backoff_ = backoff_.count() ? std::min(backoff_ * 2, kMaxBackoff) : kFirstBackoff;
        retryAfter_ = Clock::now() + backoff_;
        lastError_ = conn.error().text;
        return conn.error();
    }
    backoff_ = std::chrono::milliseconds{0};
    retryAfter_ = {};
    return Lease(this, *conn, Clock::now());
}

void Pool::giveBack(MYSQL* conn, Clock::time_point created, bool broken) {
    std::lock_guard lock(mutex_);
    // A broken connection, or one beyond MaxIdleConns, is closed rather than kept. Either way a
    // connection or a slot has become free for one waiter.
    if (broken || static_cast<int>(idle_.size()) >= config_.MaxIdleConns) {
        mysql_close(conn);
        --open_;
    } else {
        idle_.push_back(Idle{conn, created, Clock::now()});
    }
    freed_.notify_one();
}

Status Pool::ping() {
    auto lease = acquire();
    if (!lease) return lease.error();
    if (mysql_ping(lease->get()) != 0) {
        // Marked so that, when the lease goes out of scope, giveBack closes the connection instead
        // of keeping it idle.
        lease->markBroken();
        return Error(mysqlError(lease->get()));
    }
    return {};
}

Published<Pool>& MYSQL_DB() {
    static Published<Pool> pool;
    return pool;
}

std::shared_ptr<Pool> NewPool(const Config& config) {
    auto pool = std::make_shared<Pool>(config);
    // A failed ping is only printed. The pool is still returned and published, and each later
    // acquire tries to connect again.
    if (Status st = pool->ping(); !st) {
        printLine(fmt::format("{} ping db failed:======> {}\n", nowText(), st.error().text));
        return pool;
    }
    printLine(fmt::format("{} mysql数据库连接池初始化成功\n", nowText()));
    (void)warmUpConnectionPoolConcurrently(*pool, 5);
    return pool;
}

Status warmUpConnectionPoolConcurrently(Pool& pool, int count) {
    std::vector<std::optional<Error>> errors(count);
    std::vector<std::vector<Lease>> held(count);
    std::vector<std::thread> tasks;
    for (int i = 0; i < count; ++i)
        tasks.emplace_back([&, i] {
            auto lease = pool.acquire();
            if (!lease) {
                errors[i] = Error("连接预热失败: " + lease.error().text);
                return;
            }
            if (mysql_query(lease->get(), "SELECT 1") != 0) {
                errors[i] = Error("连接预热失败: " + mysqlError(lease->get()));
                return;
            }
            if (MYSQL_RES* res = mysql_store_result(lease->get())) mysql_free_result(res);
            // Keep the connection until every task has one, so that five are opened.
            held[i].push_back(std::move(*lease));
        });
    // held outlives the threads, so all leases go back together when this function returns. Only
    // the first error in task order is reported.
    for (auto& t : tasks) t.join();
    for (auto& e : errors)
        if (e) return *e;
    printLine(fmt::format("{} 并发预热 {} 个连接成功\n", nowText(), count));
    return {};
}

void InitMysqlPool(const std::string& user, const std::string& password, const std::string& host, int port,
                   const std::string& dbName, bool log) {
    auto pool = NewPool(DefaultConfig(user, password, host, port, dbName));
    MYSQL_DB().publish(pool);
    JdbcClientHandle().publish(NewDBClient(pool, log));
}

}  // namespace mes::db
