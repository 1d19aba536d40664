#pragma once
// Steps the administration handlers share: the failure answers, which differ
// between their groups, single-statement lists, saves and updates, child
// counts of the tree tables, and id lists for "...In" conditions.
#include <cstdint>
#include <optional>
#include <source_location>
#include <vector>

#include "handlers/common.h"

namespace mes::handlers {

// How a group answers the two recurring failures: the wording of a failed
// bind, and whether "系统错误" shows the database error's text.
struct FailureStyle {
    const char* bindMessage = "参数解析失败";
    bool showDatabaseError = false;

    Response bindFailed(const Error& e) const { return http::fail(500, bindMessage, e.text); }
    Response databaseFailed(const Error& e, std::source_location where = std::source_location::current()) const {
        db::PrintSqlErr(e, where);
        return showDatabaseError ? systemError(e) : systemError();
    }
};
inline constexpr FailureStyle kPlainFailures{};
inline constexpr FailureStyle kDeptFailures{"参数解析失败", true};
inline constexpr FailureStyle kMenuFailures{"参数解析错误", true};

template <model::Record R>
Response listWith(const Request& req, const FailureStyle& style) {
    auto map = bindQuery(req);
    if (!map) return style.bindFailed(map.error());
    auto list = db::JdbcClient()->GetJdbcList<R>(std::move(*map));
    if (!list) return style.databaseFailed(list.error());
    return answer(*list);
}

// Inserts the bound record outside any transaction; answers it with its new id.
template <model::Record R>
Response insertWith(const Request& req, const FailureStyle& style) {
    auto rec = bindBody<R>(req);
    if (!rec) return style.bindFailed(rec.error());
    if (Status st = db::JdbcClient()->JdbcInsert(*rec); !st) return style.databaseFailed(st.error());
    return answer(*rec);
}

// Updates the row of the bound record's id outside any transaction.
template <model::Record R>
Response updateWith(const Request& req, const FailureStyle& style) {
    auto rec = bindBody<R>(req);
    if (!rec) return style.bindFailed(rec.error());
    if (Status st = db::JdbcClient()->JdbcUpdateById(*rec); !st) return style.databaseFailed(st.error());
    return answer(*rec);
}

// The rows of a tree table whose parent is rec. Without an id the probe holds
// no condition and every row counts, so a remove without id is refused.
template <model::Record R>
Result<int64_t> countChildren(const R& rec, db::Transaction* tx = nullptr) {
    R probe{};
    probe.Pid = rec.ID;
    return db::JdbcClient()->GetJdbcCount(probe, tx);
}

// The present values of one id column, in row order: the value of an "...In"
// condition. An empty list matches no row.
template <class R>
Value idListOf(const std::vector<R>& rows, std::optional<int64_t> R::*column) {
    std::vector<Value> ids;
    for (const R& row : rows)
        if (row.*column) ids.push_back(Value::integer(*(row.*column)));
    return Value::list(std::move(ids));
}

}  // namespace mes::handlers
