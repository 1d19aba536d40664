/*
 * Wraps an S3Client with the bucket and naming rules used for file uploads. An upload first makes
 * sure the bucket exists (an existence check, then a create if needed). It then streams the reader
 * under a folder named by todayText() and returns "/bucket/key". At start-up, InitMinioServie
 * builds the service and publishes it through minioClient(). Only then does it ask whether the
 * process bucket exists, so a store that is down still leaves a service published.
 */
#include "storage/minio_service.h"

#include <fmt/format.h>

#include <cstdio>

#include "util/time.h"
#include "util/log.h"
#include "util/uuid.h"

namespace mes::storage {

MinioService::MinioService(std::unique_ptr<S3Client> client, std::string endpoint)
    : client_(std::move(client)), endpoint_(std::move(endpoint)) {}

Result<bool> MinioService::BucketExists(const std::string& bucket) const {
    Result<bool> exists = client_->bucketExists(bucket);
    if (!exists) return exists.error().wrap(fmt::format("failed to check if bucket '{}' exists: ", bucket));
    return exists;
}

Status MinioService::MakeBucket(const std::string& bucket) const {
    Result<bool> exists = BucketExists(bucket);
    if (!exists) return exists.error();
    if (*exists) return Status::success();
    Status created = client_->createBucket(bucket);
    if (created) return created;
    // A refusal that names an existing bucket is settled by a second check. If that check fails or
    // still finds nothing, the create error is returned, not the check's.
    if (isBucketTakenError(created.error())) {
        Result<bool> again = BucketExists(bucket);
        if (again && *again) return Status::success();
    }
    return created.error().wrap(fmt::format("failed to create bucket '{}': ", bucket));
}

Result<std::string> MinioService::UploadFile(const std::string& bucket, ByteSource& reader,
                                             const std::string& objectName) const {
    return uploadFileToDir(bucket, reader, objectName, todayText());
}

Result<std::string> MinioService::uploadFileToDir(const std::string& bucket, ByteSource& reader,
                                                  const std::string& objectName, const std::string& folder) const {
    // Runs on every upload, so each upload costs at least one HEAD request before the object is
    // sent.
    Status bucketReady = MakeBucket(bucket);
    if (!bucketReady) return bucketReady.error();
    const std::string fullName = fmt::format("{}/{}", folder, objectName);
    Result<std::string> key = client_->putObjectStream(bucket, fullName, reader, kUploadContentType, kUploadPartSize);
    if (!key) return key.error().wrap(fmt::format("failed to upload file '{}' to bucket '{}': ", fullName, bucket));
    // The key is the name the client stored: "<folder>/<name>" in bucket process gives
    // "/process/<folder>/<name>".
    return fmt::format("/{}/{}", bucket, *key);
}

std::shared_ptr<MinioService> NewMinioService(const std::string& endpoint, const std::string& accessKey,
                                              const std::string& secretKey, bool useSsl) {
    // S3Client::create checks only the endpoint's form, so an unreachable store is not detected
    // here.
    Result<std::unique_ptr<S3Client>> client = S3Client::create({endpoint, accessKey, secretKey, useSsl});
    if (!client) {
        printLine("failed to create MinIO client: " + client.error().text + "\n");
        return nullptr;
    }
    return std::make_shared<MinioService>(std::move(*client), endpoint);
}

void InitMinioServie(const std::string& addr, const std::string& user, const std::string& password, bool usessl) {
    std::shared_ptr<MinioService> service = NewMinioService(addr, user, password, usessl);
    if (!service) return;
    minioClient().publish(service);
    // The check's result only picks the log line; a failure leaves the published service in place.
    Result<bool> exists = service->BucketExists(kProcessBucket);
    printLine(exists ? nowText() + " minio客户端初始化成功\n" : "minio客户端.err=====" + exists.error().text + "\n");
}

Published<MinioService>& minioClient() {
    static Published<MinioService> client;
    return client;
}

std::string fileExtension(const std::string& clientFileName) {
    // Scans backward from the end. "a.tar.gz" yields ".gz", "dir.v1/file" yields "", and "name."
    // yields ".".
    for (size_t i = clientFileName.size(); i > 0; --i) {
        char c = clientFileName[i - 1];
        if (c == '/' || c == '\\') break;
        if (c == '.') return clientFileName.substr(i - 1);
    }
    return "";
}

Result<std::string> generateUUIDFileName(const std::string& clientFileName) {
    // A UUID failure is returned as is; no name is built without one.
    Result<std::string> uuid = GenerateUUID();
    if (!uuid) return uuid.error();
    return *uuid + fileExtension(clientFileName);
}

}  // namespace mes::storage
