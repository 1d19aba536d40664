/*
 * File routes. Upload streams the multipart body, finds the part named "file", gives it a
 * generated object name and hands its content to the process bucket of the object-storage service.
 * It answers the stored path inside a code/message/expands envelope. Remove deletes one minio_file
 * row by id.
 */
#include "app/settings.h"
#include "handlers/common.h"
#include "handlers/handlers.h"
#include "http/multipart.h"
#include "storage/minio_service.h"

namespace mes::handlers {
namespace {

constexpr const char* kNoFile = "无法获取上传的文件，请检查字段名是否为'file'";

Response uploadFailure(const std::string& cause) { return http::fail(500, "上传到MinIO失败: " + cause); }

Response uploaded(const std::string& path) {
    rapidjson::StringBuffer buf;
    model::JsonWriter w(buf);
    w.StartObject();
    w.Key("code");
    w.Int(200);
    w.Key("message");
    w.String("success");
    w.Key("expands");
    w.StartObject();
    w.Key("file");
    w.String(path.data(), static_cast<rapidjson::SizeType>(path.size()));
    w.EndObject();
    w.EndObject();
    return http::jsonResponse(200, std::string(buf.GetString(), buf.GetSize()));
}

}  // namespace

Response fileUpload(Request& req) {
    // A missing stream, a missing boundary and a missing field all give the same kNoFile answer.
    if (!req.bodyStream) return http::fail(400, kNoFile);
    auto boundary = http::boundaryFromContentType(req.header("Content-Type"));
    if (!boundary) return http::fail(400, kNoFile);
    const uint64_t limit = app::settings()->maxUploadBytes;
    http::MultipartReader form(*req.bodyStream, *boundary, limit);
    if (Status st = form.findFile("file"); !st) return http::fail(400, kNoFile);
    auto objectName = storage::generateUUIDFileName(form.fileName());
    if (!objectName) return uploadFailure(objectName.error().text);
    // With no storage service available, the upload fails before any content is read.
    auto service = storage::minioClient().get();
    if (!service) return uploadFailure("对象存储服务不可用");
    auto path = service->UploadFile(storage::kProcessBucket, form.content(), *objectName);
    if (path) return uploaded(*path);
    // The reader's fault is checked only after the upload fails, so a broken part or one over the
    // configured limit gets its own answer instead of the storage error.
    switch (form.contentFault()) {
        case http::ContentFault::broken: return http::fail(400, kNoFile);
        case http::ContentFault::tooLarge: return http::uploadTooLarge(limit);
        case http::ContentFault::none: break;
    }
    return uploadFailure(path.error().text);
}

Response fileRemove(Request& req) {
    auto rec = bindBody<model::MinioFile>(req);
    // A body that fails to bind answers 200 "null", not an error.
    if (!rec) return http::jsonResponse(200, "null");
    // Without an id nothing is deleted, and the bound record is echoed back.
    if (rec->ID)
        if (Status st = db::JdbcClient()->JdbcRemoveById(*rec); !st) return sqlFailure(st.error());
    return answer(*rec);
}

}  // namespace mes::handlers
