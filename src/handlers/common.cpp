/*
 * Implements the non-template helpers of common.h: the Content-Type gate every body binder passes
 * through, the fixed failure answers, and the helpers that read, insert and delete an owner's
 * minio_file rows by (refType, refId). Insert and delete run inside the caller's transaction.
 */
#include "handlers/common.h"

#include <iostream>

#include "util/time.h"

namespace mes::handlers {

Status requireJsonBody(const Request& req) {
    std::string type = req.header("Content-Type");
    // The media type is the part before ';', with trailing spaces cut and letters lowercased. For
    // example, "Application/JSON; charset=utf-8" becomes "application/json" and passes. A missing
    // header gives "" and also passes.
    std::string mediaType = type.substr(0, type.find(';'));
    while (!mediaType.empty() && mediaType.back() == ' ') mediaType.pop_back();
    for (char& c : mediaType) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (mediaType.empty() || mediaType == "application/json") return {};
    return Error("unsupported Content-Type \"" + type + "\": the body must be application/json");
}

Result<QueryMap> bindQuery(const Request& req) {
    if (Status st = requireJsonBody(req); !st) return st.error();
    return model::bindQueryMap(req.body);
}

Response bindFailure(const Error& e) { return http::fail(500, "参数解析失败", e.text); }
Response systemError() { return http::fail(500, "系统错误"); }
Response systemError(const Error& e) { return http::fail(500, "系统错误", e.text); }
Response loginRequired(unsigned status) { return http::fail(status, "用户请先登录"); }

Result<std::vector<model::MinioFile>> GetMinioFile(const std::string& refType, const std::string& refId) {
    model::MinioFile probe;
    probe.RefType = refType;
    probe.RefId = refId;
    auto rows = db::JdbcClient()->GetJdbcListByObject(probe);
    if (!rows) {
        // The failure is printed with a timestamp, then returned with the prefix added.
        std::cout << nowText() << " SQL执行失败: " << rows.error().text << std::endl;
        return rows.error().wrap("SQL执行失败: ");
    }
    return std::move(*rows);
}

Status linkFiles(const std::string& refType, const std::string& refId,
                 const std::optional<std::vector<model::MinioFile>>& files, db::Transaction& tx) {
    // An absent list means there is nothing to link and is not an error.
    if (!files) return {};
    // Each file is copied so that its owner columns can be overwritten. The first failed insert
    // returns at once, leaving the earlier inserts to the caller's transaction.
    for (model::MinioFile file : *files) {
        file.RefId = refId;
        file.RefType = refType;
        if (Status st = db::JdbcClient()->JdbcInsert(file, &tx); !st) return st;
    }
    return {};
}

Status unlinkFiles(const std::string& refType, const std::string& refId, db::Transaction& tx) {
    model::MinioFile probe;
    probe.RefId = refId;
    probe.RefType = refType;
    return db::JdbcClient()->JdbcRemove(probe, &tx);
}

}  // namespace mes::handlers
