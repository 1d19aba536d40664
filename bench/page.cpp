// A page of 10 Customer rows out of 1000 of one tenant: the CPU the server
// spends around the database (binding the query map, building the two
// statements, mapping rows, writing the JSON) set against the time MariaDB
// takes to answer the same two statements over loopback, measured
// interleaved in one run.
//
//   raw     the two statements DBClient sends, run with the bare C API
//           (mysql_real_query, mysql_store_result, every row fetched)
//   client  DBClient::GetJdbcPage<Customer> of the same query map
//   bind    model::bindQueryMap of the request body
//   json    handlers::answerPage of the page
//
// CPU outside MariaDB = (client - raw) + bind + json, by wall time; the same
// sum by this process's CPU time is printed next to it as a cross-check.
//
// Needs MES_TEST_DB_PORT, MES_TEST_DB_USER, MES_TEST_DB_PASSWORD and
// MES_TEST_DB_NAME naming a database with db/schema.sql loaded (bench/run
// prepares one). Google Benchmark flags are accepted and override the
// defaults below.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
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

void registerBenchmarks(Fixture& f) {
    benchmark::RegisterBenchmark("raw", [&f](benchmark::State& state) {
        for (auto _ : state)
            for (const auto& sql : f.statements) runRaw(f.raw.get(), sql);
    });
    benchmark::RegisterBenchmark("client", [&f](benchmark::State& state) {
        for (auto _ : state) {
            auto page = f.client->GetJdbcPage<model::Customer>(f.map);
            if (!page || page->records.size() != kPageSize) std::abort();
            benchmark::DoNotOptimize(page);
        }
    });
    benchmark::RegisterBenchmark("bind", [&f](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(model::bindQueryMap(f.body));
    });
    benchmark::RegisterBenchmark("json", [&f](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(handlers::answerPage(f.page));
    });
}

// Keeps the median of every benchmark's repetitions, in nanoseconds.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    MedianCollector() : ConsoleReporter(OO_Tabular) {}
    struct Times {
        double real = 0;
        double cpu = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                const double toNanos = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
                medians[run.run_name.function_name] = {run.GetAdjustedRealTime() * toNanos,
                                                       run.GetAdjustedCPUTime() * toNanos};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Times> medians;
};

void printFigure(const Fixture& f, const MedianCollector& collected) {
    const auto& m = collected.medians;
    for (const char* name : {"raw", "client", "bind", "json"})
        if (!m.contains(name)) {
            std::cerr << "no median for " << name << ": run with --benchmark_repetitions of at least 2\n";
            std::exit(1);
        }
    const auto outside = [&](double MedianCollector::Times::*part) {
        return (m.at("client").*part - m.at("raw").*part) + m.at("bind").*part + m.at("json").*part;
    };
    const double raw = m.at("raw").real;
    const double wall = outside(&MedianCollector::Times::real);
    const double cpu = outside(&MedianCollector::Times::cpu);
    std::cout << "\nstatements:\n  " << f.statements[0] << "\n  " << f.statements[1] << "\n"
              << fmt::format("raw {:.1f} us, client {:.1f} us, bind {:.2f} us, json {:.2f} us (medians, wall)\n",
                             raw / 1e3, m.at("client").real / 1e3, m.at("bind").real / 1e3,
                             m.at("json").real / 1e3)
              << fmt::format("figure page: CPU outside MariaDB {:.1f} us vs MariaDB {:.1f} us = {:.2f}% "
                             "(target < {:.0f}%: {}); by process CPU time {:.1f} us = {:.2f}%\n",
                             wall / 1e3, raw / 1e3, 100 * wall / raw, kTargetPercent,
                             100 * wall / raw < kTargetPercent ? "met" : "MISSED", cpu / 1e3, 100 * cpu / raw);
}

}  // namespace
}  // namespace mes::bench

int main(int argc, char** argv) {
    using namespace mes::bench;
    // Defaults first, so that flags given on the command line win.
    std::vector<char*> args{argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
                              "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.3"};
    for (auto& flag : defaults) args.push_back(flag.data());
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    Fixture fixture = prepare();
    registerBenchmarks(fixture);
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    printFigure(fixture, collector);
    benchmark::Shutdown();
    return 0;
}
