#pragma once
// DBClient: the only door through which handlers reach the database with
// records. Every operation derives its SQL from the record descriptor, runs
// inside the given transaction or on a pooled connection, and maps rows back
// into records. Safe to use from all request threads at once; a Transaction
// belongs to one request.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "db/mapping.h"
#include "db/pool.h"
#include "model/descriptor.h"
#include "model/value.h"
#include "util/result.h"

namespace mes::db {

template <class R>
struct PageResult {
    int64_t total = 0;
    std::vector<R> records;
};

// One connection held from begin to commit or rollback. Rolls back when
// destroyed uncommitted, so every early return of a handler undoes its work.
class Transaction {
public:
    Transaction(Transaction&&) noexcept = default;
    Transaction& operator=(Transaction&&) noexcept = default;
    ~Transaction();
    Status commit();
    Status rollback();
    MYSQL* connection() const { return lease_.get(); }
    void markBroken() { lease_.markBroken(); }

private:
    friend Result<Transaction> beginTransaction();
    explicit Transaction(Lease lease) : lease_(std::move(lease)) {}
    Status finish(my_bool (*end)(MYSQL*));
    Lease lease_;
    bool open_ = true;
};

// Begins a transaction on MYSQL_DB; fails when the pool is absent or the server unreachable.
Result<Transaction> beginTransaction();

// A row of a raw query: column name → value as text (nullopt for NULL).
using RawRow = std::vector<std::pair<std::string, std::optional<std::string>>>;

class DBClient {
public:
    DBClient(std::shared_ptr<Pool> pool, bool log) : pool_(std::move(pool)), log_(log) {}

    template <model::Record R>
    Result<PageResult<R>> GetJdbcPage(QueryMap map, Transaction* tx = nullptr) const {
        PageResult<R> page;
        auto total = selectPage(R::descriptor(), map, rowSink(page.records), tx);
        if (!total) return total.error();
        page.total = *total;
        return page;
    }
    template <model::Record R>
    Result<std::vector<R>> GetJdbcList(QueryMap map, Transaction* tx = nullptr) const {
        std::vector<R> list;
        if (Status st = selectList(R::descriptor(), map, rowSink(list), "querySQL", tx); !st) return st.error();
        return list;
    }
    template <model::Record R>
    Result<std::vector<R>> GetJdbcListByObject(const R& rec, Transaction* tx = nullptr) const {
        std::vector<R> list;
        if (Status st = selectList(R::descriptor(), objectToColumnMap(R::descriptor(), &rec), rowSink(list), "querySQL", tx);
            !st)
            return st.error();
        return list;
    }
    // Fills rec from the first row equal to its present fields; no row leaves it unchanged.
    template <model::Record R>
    Status GetJdbcModel(R& rec, Transaction* tx = nullptr) const {
        auto found = selectFirstFound(R::descriptor(), &rec, tx, false);
        return found ? Status{} : Status(found.error());
    }
    template <model::Record R>
    Status GetJdbcModelById(R& rec, Transaction* tx = nullptr) const {
        auto found = selectByIdFound(R::descriptor(), &rec, tx);
        return found ? Status{} : Status(found.error());
    }
    // As GetJdbcModel and GetJdbcModelById, but telling whether a row was found.
    template <model::Record R>
    Result<bool> FindJdbcModel(R& rec, Transaction* tx = nullptr) const {
        return selectFirstFound(R::descriptor(), &rec, tx, false);
    }
    template <model::Record R>
    Result<bool> FindJdbcModelById(R& rec, Transaction* tx = nullptr) const {
        return selectByIdFound(R::descriptor(), &rec, tx);
    }
    template <model::Record R>
    Result<int64_t> GetJdbcCount(const R& rec, Transaction* tx = nullptr) const {
        return count(R::descriptor(), &rec, tx);
    }
    template <model::Record R>
    Status JdbcInsert(R& rec, Transaction* tx = nullptr) const {
        return insert(R::descriptor(), &rec, tx);
    }
    template <model::Record R>
    Status JdbcUpdate(const R& rec, QueryMap conditions, Transaction* tx = nullptr) const {
        return update(R::descriptor(), &rec, &conditions, tx);
    }
    template <model::Record R>
    Status JdbcUpdateById(const R& rec, Transaction* tx = nullptr) const {
        return update(R::descriptor(), &rec, nullptr, tx);
    }
    template <model::Record R>
    Status JdbcRemoveById(const R& rec, Transaction* tx = nullptr) const {
        return remove(R::descriptor(), &rec, true, tx);
    }
    template <model::Record R>
    Status JdbcRemove(const R& rec, Transaction* tx = nullptr) const {
        return remove(R::descriptor(), &rec, false, tx);
    }
    // For the aggregate reports: a statement whose "?" marks are bound to the
    // given texts, never pasted into it.
    Result<std::vector<RawRow>> rawQuery(const std::string& sql, const std::vector<std::string>& params,
                                         Transaction* tx = nullptr) const;
    // A locking read of the rows equal to rec's present fields (SELECT … FOR UPDATE):
    // the rows stay held until the transaction ends.
    template <model::Record R>
    Status GetJdbcModelForUpdate(R& rec, Transaction& tx) const {
        auto found = selectFirstFound(R::descriptor(), &rec, &tx, true);
        return found ? Status{} : Status(found.error());
    }

    bool logging() const { return log_; }

    // Creates a record of the descriptor's type at the end of a list; returns it.
    using RowSink = std::function<void*()>;

private:
    template <class R>
    static RowSink rowSink(std::vector<R>& list) {
        return [&list]() -> void* { return &list.emplace_back(); };
    }

    Result<int64_t> selectPage(const model::Descriptor& d, QueryMap& map, const RowSink& sink, Transaction* tx) const;
    Status selectList(const model::Descriptor& d, QueryMap map, const RowSink& sink, const char* logTag,
                      Transaction* tx) const;
    Result<bool> selectFirstFound(const model::Descriptor& d, void* rec, Transaction* tx, bool forUpdate) const;
    Result<bool> selectByIdFound(const model::Descriptor& d, void* rec, Transaction* tx) const;
    template <class Run>
    Result<bool> firstRowInto(void* rec, Transaction* tx, Run&& run) const;
    Status selectWhere(const model::Descriptor& d, const std::string& where, const RowSink& sink, const char* logTag,
                       Transaction* tx) const;
    Result<int64_t> countRows(const std::string& sql, const char* logTag, Transaction* tx) const;
    Result<int64_t> count(const model::Descriptor& d, const void* rec, Transaction* tx) const;
    Status insert(const model::Descriptor& d, void* rec, Transaction* tx) const;
    Status update(const model::Descriptor& d, const void* rec, QueryMap* conditions, Transaction* tx) const;
    Status remove(const model::Descriptor& d, const void* rec, bool byId, Transaction* tx) const;

    void logStatement(const char* tag, const std::string& sql) const;

    std::shared_ptr<Pool> pool_;
    bool log_ = false;
};

std::shared_ptr<DBClient> NewDBClient(std::shared_ptr<Pool> pool, bool log);
Published<DBClient>& JdbcClientHandle();
// The process-wide client; before start-up has published it, a client
// without a pool whose every operation fails.
std::shared_ptr<DBClient> JdbcClient();

// The SQL-error log line, naming the calling code.
void PrintSqlErr(const Error& error, std::source_location where = std::source_location::current());
void PrintSearchFileErr(const Error& error, std::source_location where = std::source_location::current());

}  // namespace mes::db
