// A page of 10 Customer rows out of 1000 of one tenant: the CPU the server
// spends around the database (binding the query map, building the two
// statements, mapping rows, writing the JSON) set against the time MariaDB
// takes to answer the same two statements over loopback, measured
// side by side in one run.
//
//   raw     the two statements DBClient sends, run with the bare C API
//           (mysql_real_query, mysql_store_result, every row fetched)
//   client  DBClient::GetJdbcPage<Customer> of the same query map
//   bind    model::bindQueryMap of the request body
//   json    handlers::answerPage of the page
//
// CPU outside MariaDB = (client - raw) + bind + json, once by wall time and
// once by the thread's CPU time (MariaDB runs in its own process, so the C
// API's share cancels out); the target is judged on the larger. Loopback
// round trips on a shared machine drift by tens of percent within seconds,
// so raw and client run in pairs, alternating which goes first, and each
// block of pairs gives one estimate; the figure is the median of the blocks.
//
//   bench-page [pairs per block] [blocks]     defaults: 400, 9
//
// Needs MES_TEST_DB_PORT, MES_TEST_DB_USER, MES_TEST_DB_PASSWORD and
// MES_TEST_DB_NAME naming a database with db/schema.sql loaded (bench/run
// prepares one).
#include <benchmark/benchmark.h>
#include <mysql.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "db/client.h"
#include "db/pool.h"
#include "handlers/common.h"
#include "model/json.h"
#include "model/records.h"

namespace mes::bench {
namespace {

constexpr int kSeededRows = 1000;
constexpr size_t kPageSize = 10;
constexpr const char* kTenant = "bench-page-tenant";
constexpr double kTargetPercent = 5.0;
// Enough repetitions of the pure-CPU steps for the clock to resolve them.
constexpr int kCpuLoops = 2000;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        std::cerr << name << " is not set: run the benchmarks through bench/run\n";
        std::exit(2);
    }
    return value;
}

struct MysqlCloser {
    void operator()(MYSQL* conn) const { mysql_close(conn); }
};
using Connection = std::unique_ptr<MYSQL, MysqlCloser>;

Connection connectRaw() {
    Connection conn(mysql_init(nullptr));
    mysql_options(conn.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(conn.get(), "127.0.0.1", env("MES_TEST_DB_USER").c_str(),
                            env("MES_TEST_DB_PASSWORD").c_str(), env("MES_TEST_DB_NAME").c_str(),
                            static_cast<unsigned>(std::stoi(env("MES_TEST_DB_PORT"))), nullptr, 0)) {
        std::cerr << "cannot connect to the database: " << mysql_error(conn.get()) << "\n";
        std::exit(1);
    }
    return conn;
}

void execute(MYSQL* conn, const std::string& sql) {
    if (mysql_real_query(conn, sql.data(), sql.size()) != 0) {
        std::cerr << "SQL failed: " << mysql_error(conn) << "\n  in: " << sql.substr(0, 300) << "\n";
        std::exit(1);
    }
    if (MYSQL_RES* result = mysql_store_result(conn)) mysql_free_result(result);
}

// What a small firm's customer list looks like: Chinese names and addresses,
// a few filled-in contacts, distinct creation times.
void seedCustomers(MYSQL* conn) {
    execute(conn, fmt::format("DELETE FROM customer WHERE tenant_id = '{}'", kTenant));
    std::string sql =
        "INSERT INTO customer (id, name, code, credit_no, address, type, customer_type, phone, create_time, "
        "manager_name, manager_phone, status, email, credit_level, value_level, tenant_id, create_id) VALUES ";
    for (int i = 0; i < kSeededRows; ++i) {
        if (i > 0) sql += ",";
        sql += fmt::format(
            "('bench-customer-{:08d}', '苏州精工机械有限公司{}', 'KH{:06d}', '91320500MA1X{:06d}', "
            "'江苏省苏州市工业园区星湖街{}号', '企业', '经销商', '0512-6{:07d}', "
            "DATE_ADD('2024-01-01 08:00:00', INTERVAL {} MINUTE), '王经理', '1390000{:04d}', 'enable', "
            "'sales{}@example.com', 'A', '高', '{}', 1)",
            i, i, i, i, i % 500 + 1, i, i * 7, i, i, kTenant);
    }
    execute(conn, sql);
}

// The statements DBClient sends for this query map, read from its own
// statement log so that the raw runs use exactly the same texts.
std::vector<std::string> statementsOf(const std::shared_ptr<db::Pool>& pool, const QueryMap& map) {
    db::DBClient logging(pool, true);
    std::fflush(stdout);
    char path[] = "/tmp/mes-bench-sql-XXXXXX";
    int capture = mkstemp(path);
    int saved = dup(STDOUT_FILENO);
    dup2(capture, STDOUT_FILENO);
    auto page = logging.GetJdbcPage<model::Customer>(map);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(capture);
    std::ifstream in(path);
    std::vector<std::string> statements;
    for (std::string line; std::getline(in, line);) {
        if (auto at = line.find("querySQL======>"); at != std::string::npos)
            statements.push_back(line.substr(at + std::string_view("querySQL======>").size()));
    }
    std::remove(path);
    if (!page || page->records.size() != kPageSize || page->total != kSeededRows || statements.size() != 2) {
        std::cerr << "the page query does not give " << kPageSize << " of " << kSeededRows << " rows: "
                  << (page ? "" : page.error().text) << "\n";
        std::exit(1);
    }
    return statements;
}

void runRaw(MYSQL* conn, const std::string& sql) {
    if (mysql_real_query(conn, sql.data(), sql.size()) != 0) std::abort();
    MYSQL_RES* result = mysql_store_result(conn);
    while (MYSQL_ROW row = mysql_fetch_row(result)) benchmark::DoNotOptimize(row);
    mysql_free_result(result);
}

struct Fixture {
    std::shared_ptr<db::Pool> pool;
    std::shared_ptr<db::DBClient> client;
    Connection raw;
    std::string body;
    QueryMap map;
    std::vector<std::string> statements;
    db::PageResult<model::Customer> page;
};

Fixture prepare() {
    Fixture f;
    f.raw = connectRaw();
    seedCustomers(f.raw.get());
    f.pool = std::make_shared<db::Pool>(db::DefaultConfig(env("MES_TEST_DB_USER"), env("MES_TEST_DB_PASSWORD"),
                                                          "127.0.0.1", std::stoi(env("MES_TEST_DB_PORT")),
                                                          env("MES_TEST_DB_NAME")));
    if (Status st = f.pool->ping(); !st) {
        std::cerr << "the pool cannot reach the database: " << st.error().text << "\n";
        std::exit(1);
    }
    db::MYSQL_DB().publish(f.pool);
    f.client = std::make_shared<db::DBClient>(f.pool, false);
    // The body the front end posts for the second page of the list, newest first.
    f.body = fmt::format(R"({{"current":2,"size":{},"tenantId":"{}","orderBy":"createTime_desc"}})", kPageSize,
                         kTenant);
    auto map = model::bindQueryMap(f.body);
    if (!map) {
        std::cerr << "binding the body failed: " << map.error().text << "\n";
        std::exit(1);
    }
    f.map = std::move(*map);
    f.statements = statementsOf(f.pool, f.map);
    f.page = std::move(*f.client->GetJdbcPage<model::Customer>(f.map));
    return f;
}

// Wall and CPU time of this thread, in nanoseconds.
struct Cost {
    double wall = 0;
    double cpu = 0;
    Cost& operator+=(const Cost& other) {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
    Cost operator/(double n) const { return {wall / n, cpu / n}; }
};

double threadCpuNanos() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

template <class Fn>
Cost timed(Fn&& fn) {
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = threadCpuNanos();
    fn();
    return {std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - wall).count(),
            threadCpuNanos() - cpu};
}

// Mean costs of one call of each step over one block.
struct Block {
    Cost raw, client, bind, json;
    Cost outside() const {
        return {client.wall - raw.wall + bind.wall + json.wall, client.cpu - raw.cpu + bind.cpu + json.cpu};
    }
};

Block measureBlock(const Fixture& f, int pairs) {
    const auto raw = [&] {
        for (const auto& sql : f.statements) runRaw(f.raw.get(), sql);
    };
    const auto client = [&] {
        auto page = f.client->GetJdbcPage<model::Customer>(f.map);
        if (!page || page->records.size() != kPageSize) std::abort();
        benchmark::DoNotOptimize(page);
    };
    Block b;
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0) {
            b.raw += timed(raw);
            b.client += timed(client);
        } else {
            b.client += timed(client);
            b.raw += timed(raw);
        }
    }
    b.raw = b.raw / pairs;
    b.client = b.client / pairs;
    b.bind = timed([&] {
                 for (int i = 0; i < kCpuLoops; ++i) benchmark::DoNotOptimize(model::bindQueryMap(f.body));
             }) / kCpuLoops;
    b.json = timed([&] {
                 for (int i = 0; i < kCpuLoops; ++i) benchmark::DoNotOptimize(handlers::answerPage(f.page));
             }) / kCpuLoops;
    return b;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <class Pick>
double medianOf(const std::vector<Block>& blocks, Pick pick) {
    std::vector<double> values;
    for (const auto& b : blocks) values.push_back(pick(b));
    return median(values);
}

void printFigure(const Fixture& f, const std::vector<Block>& blocks) {
    const auto us = [&](auto pick) { return medianOf(blocks, pick) / 1e3; };
    const double raw = us([](const Block& b) { return b.raw.wall; });
    const double wallShare = medianOf(blocks, [](const Block& b) { return 100 * b.outside().wall / b.raw.wall; });
    const double cpuShare = medianOf(blocks, [](const Block& b) { return 100 * b.outside().cpu / b.raw.wall; });
    std::cout << "statements:\n  " << f.statements[0] << "\n  " << f.statements[1] << "\n"
              << fmt::format("medians of {} blocks, per call: raw {:.1f} us wall ({:.1f} us CPU), client {:.1f} us "
                             "wall ({:.1f} us CPU), bind {:.2f} us, json {:.2f} us\n",
                             blocks.size(), raw, us([](const Block& b) { return b.raw.cpu; }),
                             us([](const Block& b) { return b.client.wall; }),
                             us([](const Block& b) { return b.client.cpu; }),
                             us([](const Block& b) { return b.bind.wall; }),
                             us([](const Block& b) { return b.json.wall; }))
              << fmt::format("figure page: CPU outside MariaDB {:.1f} us by wall time, {:.1f} us by CPU time, vs "
                             "MariaDB {:.1f} us = {:.2f}% / {:.2f}% (target < {:.0f}%: {})\n",
                             us([](const Block& b) { return b.outside().wall; }),
                             us([](const Block& b) { return b.outside().cpu; }), raw, wallShare, cpuShare,
                             kTargetPercent, std::max(wallShare, cpuShare) < kTargetPercent ? "met" : "MISSED");
}

}  // namespace
}  // namespace mes::bench

int main(int argc, char** argv) {
    using namespace mes::bench;
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 400;
    const int blocks = argc > 2 ? std::atoi(argv[2]) : 9;
    if (pairs <= 0 || blocks <= 0) {
        std::cerr << "usage: bench-page [pairs per block] [blocks]\n";
        return 2;
    }
    Fixture fixture = prepare();
    measureBlock(fixture, pairs / 4 + 1);  // warm-up: caches, pool, buffer pool
    std::vector<Block> measured;
    for (int i = 0; i < blocks; ++i) {
        const Block& b = measured.emplace_back(measureBlock(fixture, pairs));
        std::cout << fmt::format("block {}: raw {:.1f} us, client {:.1f} us; outside {:.1f} us wall, {:.1f} us CPU\n",
                                 i + 1, b.raw.wall / 1e3, b.client.wall / 1e3, b.outside().wall / 1e3,
                                 b.outside().cpu / 1e3);
    }
    printFigure(fixture, measured);
    return 0;
}
