#pragma once
// The MySQL connection pool (MariaDB Connector/C underneath).
//
// Thread-safe: any number of request threads acquire and release connections
// at once. A connection is handed to one holder at a time; a Lease gives it
// back when destroyed (or drops it when it was marked broken). At most
// MaxOpenConns are open; a caller waits for a free one. When the server cannot
// be reached the pool keeps trying on demand, with a short back-off during
// which acquire() fails at once with the last connection error, so a database
// that comes up later is used without a restart.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <mysql.h>

#include "util/published.h"
#include "util/result.h"

namespace mes::db {

struct Config {
    std::string User;
    std::string Password;  // URL-query encoded, as it appears in the DSN
    std::string RawPassword;
    std::string Host;
    int Port = 0;
    std::string DBName;
    std::string Charset = "utf8mb4";
    bool ParseTime = true;
    std::string Loc = "Local";
    int MaxOpenConns = 20;
    int MaxIdleConns = 5;
    std::chrono::seconds ConnMaxLifetime{3600};
    std::chrono::seconds ConnMaxIdleTime{1800};

    std::string DSN() const;
};

Config DefaultConfig(const std::string& user, const std::string& password, const std::string& host, int port,
                     const std::string& dbName);
// Blank → "+", every byte but letters, digits and "-_.~" → "%XX".
std::string queryEscape(const std::string& text);

class Pool;

// One pooled connection, held by one user until the lease ends.
class Lease {
public:
    Lease() = default;
    Lease(Pool* pool, MYSQL* conn, std::chrono::steady_clock::time_point created)
        : pool_(pool), conn_(conn), created_(created) {}
    Lease(Lease&& other) noexcept { *this = std::move(other); }
    Lease& operator=(Lease&& other) noexcept;
    ~Lease() { release(); }

    MYSQL* get() const { return conn_; }
    // The connection failed in a way that leaves it unusable: close it instead of reusing it.
    void markBroken() { broken_ = true; }

private:
    void release();
    Pool* pool_ = nullptr;
    MYSQL* conn_ = nullptr;
    std::chrono::steady_clock::time_point created_{};
    bool broken_ = false;
};

class Pool : public std::enable_shared_from_this<Pool> {
public:
    explicit Pool(Config config);
    ~Pool();
    Result<Lease> acquire();
    // Checks the server with a fresh or idle connection.
    Status ping();

private:
    friend class Lease;
    struct Idle {
        MYSQL* conn;
        std::chrono::steady_clock::time_point created;
        std::chrono::steady_clock::time_point idleSince;
    };
    Result<MYSQL*> connect();
    void giveBack(MYSQL* conn, std::chrono::steady_clock::time_point created, bool broken);

    const Config config_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::deque<Idle> idle_;
    int open_ = 0;
    std::chrono::steady_clock::time_point retryAfter_{};
    std::chrono::milliseconds backoff_{0};
    std::string lastError_;
};

// MYSQL_DB: absent until the start-up task has set it.
Published<Pool>& MYSQL_DB();
std::shared_ptr<Pool> NewPool(const Config& config);
Status warmUpConnectionPoolConcurrently(Pool& pool, int count);
void InitMysqlPool(const std::string& user, const std::string& password, const std::string& host, int port,
                   const std::string& dbName, bool log);

}  // namespace mes::db
