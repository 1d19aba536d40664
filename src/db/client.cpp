/*
 * Runs SQL for record types described by model::Descriptor through the MySQL C API. DBClient
 * methods build statements with the query-builder and formatting helpers, log them, and pass them
 * to onConnection. onConnection runs them either on a Transaction's connection or on a connection
 * leased from the pool for that call. runText, on the text protocol, and runPrepared, on bound "?"
 * parameters, hand each row as texts to a RowVisitor. Usually that visitor is mapRow, which fills
 * record fields matched by column name. Connections that lost the server are marked broken.
 * JdbcClient falls back to a client without a pool whose calls fail with kNoPool.
 */
#include "db/client.h"

#include <cstring>
#include <iostream>
#include <shared_mutex>
#include <unordered_map>

#include <errmsg.h>
#include <fmt/format.h>

#include "db/mapping.h"
#include "db/query_builder.h"
#include "db/statements.h"
#include "util/time.h"
#include "util/log.h"
#include "util/uuid.h"

namespace mes::db {
namespace {

// Returned by every call that needs a pooled connection when there is no pool.
constexpr const char* kNoPool = "数据库连接池未初始化";
// Only logged when a single-row lookup finds nothing. The lookup itself returns false rather than
// an error.
constexpr const char* kNoRows = "sql: no rows in result set";

void complain(const Error& e) { std::cerr << e.text << std::endl; }

Error mysqlError(MYSQL* conn) {
    return Error(fmt::format("Error {} ({}): {}", mysql_errno(conn), mysql_sqlstate(conn), mysql_error(conn)));
}

Error stmtError(MYSQL_STMT* stmt) {
    return Error(fmt::format("Error {} ({}): {}", mysql_stmt_errno(stmt), mysql_stmt_sqlstate(stmt),
                             mysql_stmt_error(stmt)));
}

// These client error codes mean the server is gone or could not be reached. Marking such a
// connection broken keeps the pool from handing it out again.
bool connectionLost(unsigned code) {
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_CONNECTION_ERROR ||
           code == CR_CONN_HOST_ERROR;
}

bool isTemporal(enum_field_types t) {
    return t == MYSQL_TYPE_DATE || t == MYSQL_TYPE_DATETIME || t == MYSQL_TYPE_TIMESTAMP || t == MYSQL_TYPE_NEWDATE;
}

bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// One column of a result as the row mapper needs it.
struct Column {
    std::string name;
    enum_field_types type;
    // Null when the record has no matching column, or when there is no descriptor at all, as in
    // rawQuery.
    const model::Field* field;  // the record field the column fills, if any
};

// Called once per row with the row's values as text (nullptr for NULL).
using RowVisitor = std::function<Status(const std::vector<Column>&, const char* const*, const unsigned long*)>;

// The result's columns, each matched once to the field of the record it fills.
std::vector<Column> columnsOf(MYSQL_FIELD* fields, unsigned n, const model::Descriptor* d) {
    std::vector<Column> cols;
    cols.reserve(n);
    for (unsigned i = 0; i < n; ++i)
        cols.push_back({fields[i].name, fields[i].type, d ? d->byColumn(fields[i].name) : nullptr});
    return cols;
}

// Date-times read back for "…Time" fields take the form "YYYY-MM-DD hh:mm:ss";
// "…Date" fields keep their first 10 characters.
void normaliseTimes(const model::Field& f, const Column& col, std::string& text) {
    if (endsWith(f.name, "Time") && isTemporal(col.type)) {
        if (text.size() == 10) text += " 00:00:00";
        else if (text.size() > 19) text.resize(19);
    }
    if (endsWith(f.name, "Date") && text.size() > 10) text.resize(10);
}

// Columns that have no field, or whose field has no setFromSql, are skipped. SQL NULL clears the
// field. Text fields take the normalised text through setText. Every other kind parses the raw
// bytes with setFromSql, and the first parse failure stops the row with the column's name in the
// error.
Status mapRow(void* rec, const std::vector<Column>& cols, const char* const* values, const unsigned long* lengths) {
    for (size_t i = 0; i < cols.size(); ++i) {
        const model::Field* f = cols[i].field;
        if (!f || !f->setFromSql) continue;
        if (!values[i]) {
            f->clear(rec);
            continue;
        }
        if (f->kind == model::Kind::Text) {
            std::string text(values[i], lengths[i]);
            normaliseTimes(*f, cols[i], text);
            f->setText(rec, text);
            continue;
        }
        if (Status st = f->setFromSql(rec, values[i], lengths[i]); !st)
            return Error(fmt::format("sql: Scan error on column \"{}\": {}", cols[i].name, st.error().text));
    }
    return {};
}

// Runs a statement on the text protocol; rows, if any, go to the visitor.
Status runText(MYSQL* conn, const std::string& sql, const RowVisitor& visit, const model::Descriptor* d = nullptr,
               my_ulonglong* affected = nullptr) {
    // The text protocol carries no parameters, so sql must already contain its literal values.
    if (mysql_real_query(conn, sql.data(), sql.size()) != 0) return mysqlError(conn);
    MYSQL_RES* res = mysql_store_result(conn);
    // mysql_store_result returns null both for statements without a result set and for failures. A
    // non-zero field count means a result was expected, so the null is a failure. Affected rows
    // are reported only for statements without a result set.
    if (!res) {
        if (mysql_field_count(conn) != 0) return mysqlError(conn);
        if (affected) *affected = mysql_affected_rows(conn);
        return {};
    }
    // The result is always stored and freed, even when there is no visitor, so the connection is
    // ready for its next command.
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> guard(res, mysql_free_result);
    if (!visit) return {};
    auto cols = columnsOf(mysql_fetch_fields(res), mysql_num_fields(res), d);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        if (Status st = visit(cols, row, mysql_fetch_lengths(res)); !st) return st;
    }
    return {};
}

// Runs a statement with "?" marks bound to the given texts.
Status runPrepared(MYSQL* conn, const std::string& sql, const std::vector<std::string>& params, const RowVisitor& visit,
                   const model::Descriptor* d = nullptr) {
    std::unique_ptr<MYSQL_STMT, decltype(&mysql_stmt_close)> stmt(mysql_stmt_init(conn), mysql_stmt_close);
    if (!stmt) return mysqlError(conn);
    if (mysql_stmt_prepare(stmt.get(), sql.data(), sql.size()) != 0) return stmtError(stmt.get());
    std::vector<MYSQL_BIND> in(params.size());
    std::vector<unsigned long> inLengths(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        inLengths[i] = params[i].size();
        in[i].buffer_type = MYSQL_TYPE_STRING;
        in[i].buffer = const_cast<char*>(params[i].data());
        in[i].buffer_length = params[i].size();
        in[i].length = &inLengths[i];
    }
    if (!params.empty() && mysql_stmt_bind_param(stmt.get(), in.data()) != 0) return stmtError(stmt.get());
    if (mysql_stmt_execute(stmt.get()) != 0) return stmtError(stmt.get());
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> meta(mysql_stmt_result_metadata(stmt.get()),
                                                                   mysql_free_result);
    // No result metadata means the statement produces no rows.
    if (!meta) return {};
    my_bool updateMax = 1;
    // This must come before mysql_stmt_store_result, which then fills max_length. Each text buffer
    // can then be sized to the longest value in the column. Example: a longest value of 200 bytes
    // gives a 201-byte buffer, and short columns get at least 65 bytes.
    mysql_stmt_attr_set(stmt.get(), STMT_ATTR_UPDATE_MAX_LENGTH, &updateMax);
    if (mysql_stmt_store_result(stmt.get()) != 0) return stmtError(stmt.get());
    unsigned n = mysql_num_fields(meta.get());
    MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
    auto cols = columnsOf(fields, n, d);
    std::vector<MYSQL_BIND> out(n);
    std::vector<std::string> buffers(n);
    std::vector<double> doubles(n);
    std::vector<unsigned long> lengths(n);
    std::vector<my_bool> nulls(n);
    for (unsigned i = 0; i < n; ++i) {
        out[i].is_null = &nulls[i];
        out[i].length = &lengths[i];
        // Doubles travel binary and are written back in their shortest exact form.
        if (fields[i].type == MYSQL_TYPE_DOUBLE || fields[i].type == MYSQL_TYPE_FLOAT) {
            out[i].buffer_type = MYSQL_TYPE_DOUBLE;
            // Float and double columns are fetched into a double, not into a text buffer.
            out[i].buffer = &doubles[i];
            continue;
        }
        buffers[i].resize(std::max<unsigned long>(fields[i].max_length, 64) + 1);
        out[i].buffer_type = MYSQL_TYPE_STRING;
        out[i].buffer = buffers[i].data();
        out[i].buffer_length = buffers[i].size();
    }
    if (mysql_stmt_bind_result(stmt.get(), out.data()) != 0) return stmtError(stmt.get());
    std::vector<const char*> values(n);
    std::vector<std::string> doubleTexts(n);
    for (;;) {
        int rc = mysql_stmt_fetch(stmt.get());
        if (rc == MYSQL_NO_DATA) break;
        // A return of 1 is an error. Other non-zero results are treated like a fetched row.
        if (rc == 1) return stmtError(stmt.get());
        for (unsigned i = 0; i < n; ++i) {
            if (nulls[i]) { values[i] = nullptr; continue; }
            if (out[i].buffer_type == MYSQL_TYPE_DOUBLE) {
                // The text replaces the length that fetch wrote, so the visitor sees the length of
                // plainDouble's text.
                doubleTexts[i] = plainDouble(doubles[i]);
                values[i] = doubleTexts[i].c_str();
                lengths[i] = doubleTexts[i].size();
            } else {
                // The values pointers point into buffers that are reused for every row, so a
                // visitor must copy what it keeps.
                values[i] = buffers[i].data();
            }
        }
        if (visit)
            if (Status st = visit(cols, values.data(), lengths.data()); !st) return st;
    }
    return {};
}

}  // namespace

// ---- transactions ----

Result<Transaction> beginTransaction() {
    auto pool = MYSQL_DB().get();
    if (!pool) return Error(kNoPool);
    auto lease = pool->acquire();
    if (!lease) return lease.error();
    // 17 is the length of "START TRANSACTION". On failure the lease is marked broken rather than
    // reused in an unknown state.
    if (mysql_real_query(lease->get(), "START TRANSACTION", 17) != 0) {
        Error e = mysqlError(lease->get());
        lease->markBroken();
        return e;
    }
    return Transaction(std::move(*lease));
}

Transaction::~Transaction() {
    // A transaction that is still open and still holds a connection, and so was not moved from, is
    // rolled back when it goes out of scope. Any error from that rollback is dropped.
    if (open_ && lease_.get()) (void)rollback();
}

Status Transaction::commit() { return finish(mysql_commit); }
Status Transaction::rollback() { return finish(mysql_rollback); }

Status Transaction::finish(my_bool (*end)(MYSQL*)) {
    // open_ is cleared before the call, so a failed commit cannot be retried, and the destructor
    // does not try a rollback. The connection is then marked broken because its transaction state
    // is unknown.
    if (!open_) return Error("sql: transaction has already been committed or rolled back");
    open_ = false;
    if (end(lease_.get()) != 0) {
        Error e = mysqlError(lease_.get());
        lease_.markBroken();
        return e;
    }
    return {};
}

// ---- the client ----

std::shared_ptr<DBClient> NewDBClient(std::shared_ptr<Pool> pool, bool log) {
    printLine(fmt::format("{} 数据库的客户端初始化成功\n", nowText()));
    return std::make_shared<DBClient>(std::move(pool), log);
}

Published<DBClient>& JdbcClientHandle() {
    static Published<DBClient> client;
    return client;
}

std::shared_ptr<DBClient> JdbcClient() {
    // The fallback client has a null pool, so its calls without a transaction return kNoPool. It
    // is created once and shared by every caller.
    if (auto client = JdbcClientHandle().get()) return client;
    static const auto unavailable = std::make_shared<DBClient>(nullptr, false);
    return unavailable;
}

void PrintSqlErr(const Error& error, std::source_location where) {
    // \33[31m and \33[0m are ANSI escapes that print the error text in red and then reset the
    // colour.
    printLine(fmt::format("{} SQL执行失败: {}:{}======> \33[31m{}\33[0m\n", nowText(), where.file_name(), where.line(),
                    error.text));
}

void PrintSearchFileErr(const Error& error, std::source_location where) {
    printLine(fmt::format("{} 文件查询失败: {}:{}======> \33[31m{}\33[0m\n", nowText(), where.file_name(), where.line(),
                    error.text));
}

void DBClient::logStatement(const char* tag, const std::string& sql) const {
    if (log_) printLine(fmt::format("{} {}======>{}\n", nowText(), tag, sql));
}

// Runs fn(MYSQL*) on the transaction's connection, or on a pooled one held
// for the call. A connection that lost the server is not reused.
template <class Fn>
static Status onConnection(const std::shared_ptr<Pool>& pool, Transaction* tx, Fn&& fn) {
    // With a transaction the pool is never consulted, so a transaction keeps working even after
    // the pool is gone.
    if (tx) {
        Status st = fn(tx->connection());
        if (!st && connectionLost(mysql_errno(tx->connection()))) tx->markBroken();
        return st;
    }
    if (!pool) return Error(kNoPool);
    auto lease = pool->acquire();
    if (!lease) return lease.error();
    Status st = fn(lease->get());
    if (!st && connectionLost(mysql_errno(lease->get()))) lease->markBroken();
    return st;
}

// Columns are joined with ", " in the order getStructDBFields returns them. A type with no db
// columns is an error.
static Result<std::string> buildSelectPrefix(const model::Descriptor& d) {
    auto cols = getStructDBFields(d);
    if (!cols) return cols.error();
    if (cols->empty()) return Error("no db fields found in struct");
    std::string list;
    for (const auto& c : *cols) {
        if (!list.empty()) list += ", ";
        list += c;
    }
    return "SELECT " + list + " FROM " + d.table;
}

// "SELECT <columns> FROM <table>", built once per record type.
static Result<std::string> selectPrefix(const model::Descriptor& d) {
    // The cache is keyed by descriptor address, so descriptors must keep a fixed address. Two
    // threads may build the same prefix at once. emplace keeps the first one and discards the
    // other.
    static std::shared_mutex mutex;
    static std::unordered_map<const model::Descriptor*, std::string> built;
    {
        std::shared_lock lock(mutex);
        if (auto it = built.find(&d); it != built.end()) return it->second;
    }
    auto prefix = buildSelectPrefix(d);
    if (!prefix) return prefix.error();
    std::unique_lock lock(mutex);
    return built.emplace(&d, *prefix).first->second;
}

static RowVisitor intoRecords(const DBClient::RowSink& sink) {
    // Captures sink by reference, so the visitor must not outlive the call it was made for. Each
    // row asks sink for a fresh record to fill.
    return [&sink](const std::vector<Column>& cols, const char* const* values, const unsigned long* lengths) {
        return mapRow(sink(), cols, values, lengths);
    };
}

Status DBClient::selectList(const model::Descriptor& d, QueryMap map, const RowSink& sink, const char* logTag,
                            Transaction* tx) const {
    auto where = BuildWhereCondition(map);
    if (!where) {
        // A failed condition build is logged with an empty statement before the error is returned.
        logStatement(logTag, "");
        return where.error();
    }
    return selectWhere(d, *where, sink, logTag, tx);
}

Status DBClient::selectWhere(const model::Descriptor& d, const std::string& where, const RowSink& sink,
                             const char* logTag, Transaction* tx) const {
    auto prefix = selectPrefix(d);
    if (!prefix) return prefix.error();
    std::string sql = *prefix + where;
    logStatement(logTag, sql);
    Status st = onConnection(pool_, tx, [&](MYSQL* conn) { return runText(conn, sql, intoRecords(sink), &d); });
    if (!st) complain(st.error());
    return st;
}

// The page's rows and, from the same conditions without grouping, ordering
// and paging, the count of every matching row.
Result<int64_t> DBClient::selectPage(const model::Descriptor& d, QueryMap& map, const RowSink& sink,
                                     Transaction* tx) const {
    auto builder = buildConditions(map);
    if (!builder) {
        logStatement("querySQL", "");
        return builder.error();
    }
    // The rows and the count are two separate statements. Without a transaction they can run on
    // different connections and may disagree.
    if (Status st = selectWhere(d, builder->buildSQL(), sink, "querySQL", tx); !st) return st.error();
    return countRows("SELECT COUNT(1) FROM " + d.table + builder->conditionSQL(), "querySQL", tx);
}

Result<int64_t> DBClient::countRows(const std::string& sql, const char* logTag, Transaction* tx) const {
    logStatement(logTag, sql);
    int64_t total = 0;
    Status st = onConnection(pool_, tx, [&](MYSQL* conn) {
        return runText(conn, sql, [&](const std::vector<Column>&, const char* const* v, const unsigned long*) {
            // Reads the first column. If several rows come back, the last one wins. NULL counts as
            // 0.
            total = v[0] ? std::strtoll(v[0], nullptr, 10) : 0;
            return Status{};
        });
    });
    if (!st) {
        complain(st.error());
        return st.error();
    }
    return total;
}

// Fills rec from the first row the statement gives; tells whether there was one.
template <class Run>
Result<bool> DBClient::firstRowInto(void* rec, Transaction* tx, Run&& run) const {
    bool found = false;
    RowVisitor first = [&](const std::vector<Column>& cols, const char* const* v, const unsigned long* l) {
        // Later rows are still fetched by runText but are ignored, so only the first row fills
        // rec.
        if (found) return Status{};
        found = true;
        return mapRow(rec, cols, v, l);
    };
    Status st = onConnection(pool_, tx, [&](MYSQL* conn) { return run(conn, first); });
    if (!st) {
        complain(st.error());
        return st.error();
    }
    if (!found) logStatement("scanRowToModel", kNoRows);
    return found;
}

Result<bool> DBClient::selectFirstFound(const model::Descriptor& d, void* rec, Transaction* tx, bool forUpdate) const {
    auto prefix = selectPrefix(d);
    if (!prefix) return prefix.error();
    // The conditions come from the record's own values, and the row that is found overwrites the
    // same record. FOR UPDATE makes MySQL lock the matched rows until the transaction ends. It
    // only helps when tx is set.
    QueryMap conditions = objectToColumnMap(d, rec);
    auto where = BuildWhereCondition(conditions);
    if (!where) {
        logStatement("queryMSQL", "");
        return where.error();
    }
    std::string sql = *prefix + *where + (forUpdate ? " FOR UPDATE" : "");
    logStatement("queryMSQL", sql);
    return firstRowInto(rec, tx, [&](MYSQL* conn, const RowVisitor& visit) { return runText(conn, sql, visit, &d); });
}

Result<bool> DBClient::selectByIdFound(const model::Descriptor& d, void* rec, Transaction* tx) const {
    const model::Field* id = d.primaryKey();
    // A record whose primary key is not set is rejected before any SQL is built.
    if (!id || !id->present(rec)) return Error("id field not found or is empty");
    auto prefix = selectPrefix(d);
    if (!prefix) return prefix.error();
    std::string idText = toString(id->get(rec));
    // The id travels as a bound string parameter, not as text spliced into the statement.
    std::string sql = *prefix + " WHERE " + d.primaryKeyColumn() + " = ?";
    if (log_) printLine(fmt::format("{} queryIDSQL======>{} {}\n", nowText(), sql, idText));
    return firstRowInto(rec, tx,
                        [&](MYSQL* conn, const RowVisitor& visit) { return runPrepared(conn, sql, {idText}, visit, &d); });
}

Result<int64_t> DBClient::count(const model::Descriptor& d, const void* rec, Transaction* tx) const {
    auto sql = FormatSelectCountSql(d, rec);
    if (!sql) {
        logStatement("countSQL", "");
        return sql.error();
    }
    return countRows(*sql, "countSQL", tx);
}

// The field an insert writes the new identifier back into: the first whose
// column, up to any comma, is "id".
static Status writeBackId(const model::Descriptor& d, void* rec, uint64_t autoId, const std::string& uuid) {
    // Only the first field whose column is "id" is considered. Example: the column tag
    // "id,omitempty" is cut at the comma to "id". Integer fields receive the auto-increment value,
    // and text fields receive the UUID.
    for (const auto& f : d.fields) {
        if (f.column.substr(0, f.column.find(',')) != "id") continue;
        if (f.setInteger) return f.setInteger(rec, static_cast<int64_t>(autoId));
        if (f.setText) {
            f.setText(rec, uuid);
            return {};
        }
        return Error(fmt::format("字段 {} 类型 {} 不支持自增ID赋值", f.name, static_cast<int>(f.kind)));
    }
    return Error("未找到可赋值的自增ID字段（需包含 db:\"id\" 标签且为整数类型）");
}

static bool identifierAbsent(const model::Descriptor& d, const void* rec) {
    for (const auto& f : d.fields) {
        if (f.column.substr(0, f.column.find(',')) != "id") continue;
        if (!f.present(rec)) return true;
        Value v = f.get(rec);
        // A present id counts as absent only when it is the integer 0. A present text id always
        // counts as set.
        return v.kind == Value::Kind::Int && v.i == 0;
    }
    return true;
}

Status DBClient::insert(const model::Descriptor& d, void* rec, Transaction* tx) const {
    // The UUID is made before the SQL so that FormatInsertSql can use it, and write-back can store
    // the same value.
    auto uuid = GenerateUUID();
    if (!uuid) return uuid.error().wrap("生成插入SQL失败: ");
    auto sql = FormatInsertSql(d, rec, *uuid);
    if (!sql) {
        logStatement("insertSQL", "");
        return sql.error().wrap("生成插入SQL失败: ");
    }
    logStatement("insertSQL", *sql);
    // Checked before the insert, so write-back happens only when the caller left the id empty.
    bool absentBefore = identifierAbsent(d, rec);
    my_ulonglong affected = 0;
    uint64_t autoId = 0;
    Status st = onConnection(pool_, tx, [&](MYSQL* conn) {
        Status run = runText(conn, *sql, nullptr, nullptr, &affected);
        // Read on the same connection, right after the statement and before the lease is given
        // back.
        autoId = mysql_insert_id(conn);
        return run;
    });
    if (!st) return st.error().wrap(tx ? "事务执行INSERT失败: " : "执行INSERT失败: ");
    // Zero affected rows is treated as a failure only inside a transaction.
    if (tx && affected == 0) return Error("操作未生效（受影响行数为0），请检查数据或约束。SQL: " + *sql);
    // A failed write-back is only printed. The insert still counts as successful.
    if (absentBefore)
        if (Status wb = writeBackId(d, rec, autoId, *uuid); !wb)
            printLine(fmt::format("自增ID赋值失败（非自增表可忽略）: {}\n", wb.error().text));
    return {};
}

Status DBClient::update(const model::Descriptor& d, const void* rec, QueryMap* conditions, Transaction* tx) const {
    // Without conditions the record is updated by its id. Only the conditional form wraps
    // execution errors with a prefix.
    auto sql = conditions ? FormatUpdateSql(d, rec, *conditions) : FormatUpdateByIdSql(d, rec);
    if (!sql) {
        logStatement("updateSQL", "");
        complain(sql.error());
        return sql.error();
    }
    logStatement("updateSQL", *sql);
    Status st = onConnection(pool_, tx, [&](MYSQL* conn) { return runText(conn, *sql, nullptr); });
    if (!st && conditions) return st.error().wrap(tx ? "事务执行UPDATE失败: " : "执行UPDATE失败: ");
    return st;
}

Status DBClient::remove(const model::Descriptor& d, const void* rec, bool byId, Transaction* tx) const {
    auto sql = byId ? FormatRemoveByIdSql(d, rec) : FormatRemoveSql(d, rec);
    if (!sql) {
        logStatement("removeSQL", "");
        // Build errors are written to stderr only for the condition-based delete.
        if (!byId) complain(sql.error());
        return sql.error();
    }
    logStatement("removeSQL", *sql);
    return onConnection(pool_, tx, [&](MYSQL* conn) { return runText(conn, *sql, nullptr); });
}

// No descriptor is passed, so no field mapping happens. Each row becomes name and value pairs in
// column order, with NULL as nullopt and doubles in plainDouble's text.
Result<std::vector<RawRow>> DBClient::rawQuery(const std::string& sql, const std::vector<std::string>& params,
                                                Transaction* tx) const {
    logStatement("querySQL", sql);
    std::vector<RawRow> rows;
    Status st = onConnection(pool_, tx, [&](MYSQL* conn) {
        return runPrepared(conn, sql, params,
                           [&](const std::vector<Column>& cols, const char* const* v, const unsigned long* l) {
                               RawRow row;
                               for (size_t i = 0; i < cols.size(); ++i)
                                   row.emplace_back(cols[i].name, v[i] ? std::optional<std::string>(std::string(v[i], l[i]))
                                                                       : std::nullopt);
                               rows.push_back(std::move(row));
                               return Status{};
                           });
    });
    if (!st) {
        complain(st.error());
        return st.error();
    }
    return rows;
}

}  // namespace mes::db
