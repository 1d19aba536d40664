#pragma once
// Pieces every entity handler shares: binding bodies, answering records,
// lists, pages and the recurring failures (each group's wording of them), and
// the generic steps of the entity families: pages with file lists, the coded
// save with files, single-statement saves and updates, linking and unlinking
// files, child counts of the tree tables, id lists for "...In" conditions.
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "db/client.h"
#include "http/message.h"
#include "model/json.h"
#include "model/records.h"

namespace mes::handlers {

using http::Request;
using http::Response;

// A body is JSON unless it says otherwise.
Status requireJsonBody(const Request& req);

template <model::Record R>
Result<R> bindBody(const Request& req) {
    if (Status st = requireJsonBody(req); !st) return st.error();
    return model::bindRecord<R>(req.body);
}
Result<QueryMap> bindQuery(const Request& req);

template <class T>
Response answer(const T& value) { return http::jsonResponse(200, model::toJson(value)); }

template <model::Record R>
Response answerPage(const db::PageResult<R>& page) {
    rapidjson::StringBuffer buf;
    model::JsonWriter w(buf);
    w.StartObject();
    w.Key("total");
    w.Int64(page.total);
    w.Key("records");
    model::writeJson(page.records, w);
    w.EndObject();
    return http::jsonResponse(200, std::string(buf.GetString(), buf.GetSize()));
}

Response bindFailure(const Error& e);       // 500 "参数解析失败" with the reader's text
Response systemError();                     // 500 "系统错误"
Response systemError(const Error& e);       // 500 "系统错误" with the error's text
Response loginRequired(unsigned status = 500);  // "用户请先登录"
// Logs a database failure with the caller's location and answers 500 "系统错误".
inline Response sqlFailure(const Error& e, std::source_location where = std::source_location::current()) {
    db::PrintSqlErr(e, where);
    return systemError();
}

// The file list of an owner record: its minio_file rows.
Result<std::vector<model::MinioFile>> GetMinioFile(const std::string& refType, const std::string& refId);

template <model::Record R>
Result<std::vector<model::MinioFile>> GetMinioFile(const R& owner) {
    if (!owner.ID || owner.ID->empty()) return Error("主键值为空");
    return GetMinioFile(R::descriptor().table, *owner.ID);
}

// Sets every record's fileList; a failing lookup is logged and leaves that record's list empty.
template <model::Record R>
void attachFileLists(std::vector<R>& records) {
    for (auto& rec : records) {
        auto files = GetMinioFile(rec);
        if (!files) db::PrintSearchFileErr(files.error());
        rec.FileList = files ? std::move(*files) : std::vector<model::MinioFile>{};
    }
}

// Inserts a minio_file row per fileList element, linked to the owner.
Status linkFiles(const std::string& refType, const std::string& refId,
                 const std::optional<std::vector<model::MinioFile>>& files, db::Transaction& tx);
template <model::Record R>
Status linkFiles(const R& owner, db::Transaction& tx) {
    return linkFiles(R::descriptor().table, owner.ID.value_or(""), owner.FileList, tx);
}
// Deletes the owner's minio_file rows.
Status unlinkFiles(const std::string& refType, const std::string& refId, db::Transaction& tx);
template <model::Record R>
Status unlinkFiles(const R& owner, db::Transaction& tx) {
    return unlinkFiles(R::descriptor().table, owner.ID.value_or(""), tx);
}

// getPage and getList of the plain entity family.
template <model::Record R>
Response pageOf(const Request& req, bool withFiles) {
    auto map = bindQuery(req);
    if (!map) return bindFailure(map.error());
    auto page = db::JdbcClient()->GetJdbcPage<R>(std::move(*map));
    if (!page) return sqlFailure(page.error());
    if constexpr (requires(R r) { r.FileList; })
        if (withFiles) attachFileLists(page->records);
    return answerPage(*page);
}

template <model::Record R>
Response listOf(const Request& req) {
    auto map = bindQuery(req);
    if (!map) return bindFailure(map.error());
    auto list = db::JdbcClient()->GetJdbcList<R>(std::move(*map));
    if (!list) return sqlFailure(list.error());
    return answer(*list);
}

// The save of the coded entity family with attached files: one transaction
// for the code, the record and its file rows; status "enable" when asked.
template <model::Record R>
Response saveCodedWithFiles(Request& req, std::string (*generateCode)(R&, db::Transaction&), bool enable) {
    auto tx = db::beginTransaction();
    if (!tx) return systemError();
    auto rec = bindBody<R>(req);
    if (!rec) return bindFailure(rec.error());
    if (enable) rec->Status = "enable";
    if (std::string refusal = generateCode(*rec, *tx); !refusal.empty()) return http::fail(400, refusal);
    auto userId = req.sessionUserId();
    if (!userId) return loginRequired();
    rec->CreateId = *userId;
    if (Status st = db::JdbcClient()->JdbcInsert(*rec, &*tx); !st) return sqlFailure(st.error());
    if (Status st = linkFiles(*rec, *tx); !st) return sqlFailure(st.error());
    if (Status st = tx->commit(); !st) return sqlFailure(st.error());
    return answer(*rec);
}

// The update of the same family: the record by id, then any new file rows.
template <model::Record R>
Response updateWithFiles(Request& req) {
    auto tx = db::beginTransaction();
    if (!tx) return systemError();
    auto rec = bindBody<R>(req);
    if (!rec) return bindFailure(rec.error());
    auto userId = req.sessionUserId();
    if (!userId) return loginRequired();
    rec->UpdateId = *userId;
    if (Status st = db::JdbcClient()->JdbcUpdateById(*rec, &*tx); !st) return sqlFailure(st.error());
    if (Status st = linkFiles(*rec, *tx); !st) return sqlFailure(st.error());
    if (Status st = tx->commit(); !st) return sqlFailure(st.error());
    return answer(*rec);
}

// The remove of the same family: the record by id and its file rows, together.
template <model::Record R>
Response removeWithFiles(Request& req, bool withFiles) {
    auto tx = db::beginTransaction();
    if (!tx) return systemError();
    auto rec = bindBody<R>(req);
    if (!rec) return bindFailure(rec.error());
    if (Status st = db::JdbcClient()->JdbcRemoveById(*rec, &*tx); !st) return sqlFailure(st.error());
    if constexpr (requires(R r) { r.FileList; })
        if (withFiles)
            if (Status st = unlinkFiles(*rec, *tx); !st) return sqlFailure(st.error());
    if (Status st = tx->commit(); !st) return sqlFailure(st.error());
    return answer(*rec);
}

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
