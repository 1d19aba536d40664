#pragma once
// The object-storage service behind the file uploads: one S3 client, the
// bucket-on-first-use rule and the naming of stored objects.
//
// Thread safety: immutable after construction; shared by all request threads
// through minioClient(). Errors are the texts the upload reply shows after
// "上传到MinIO失败: ".
#include <cstddef>
#include <memory>
#include <string>

#include "storage/byte_source.h"
#include "storage/s3_client.h"
#include "util/published.h"
#include "util/result.h"

namespace mes::storage {

// The one bucket every uploaded file goes to.
constexpr char kProcessBucket[] = "process";
constexpr char kUploadContentType[] = "application/octet-stream";
constexpr size_t kUploadPartSize = 10485760;

class MinioService {
public:
    MinioService(std::unique_ptr<S3Client> client, std::string endpoint);

    Result<bool> BucketExists(const std::string& bucket) const;
    // Creates the bucket unless it is there. Two callers racing to create it
    // both succeed: a refusal because it already exists is confirmed by a
    // second existence check.
    Status MakeBucket(const std::string& bucket) const;
    // Stores the reader's bytes as "<local date>/<objectName>" and returns the
    // path "/<bucket>/<key>".
    Result<std::string> UploadFile(const std::string& bucket, ByteSource& reader, const std::string& objectName) const;
    Result<std::string> uploadFileToDir(const std::string& bucket, ByteSource& reader, const std::string& objectName,
                                        const std::string& folder) const;

    const std::string& endpoint() const { return endpoint_; }
    const S3Client& client() const { return *client_; }

private:
    std::unique_ptr<S3Client> client_;
    std::string endpoint_;
};

// No network call. On failure prints "failed to create MinIO client: <cause>"
// to standard output and returns nullptr.
std::shared_ptr<MinioService> NewMinioService(const std::string& endpoint, const std::string& accessKey,
                                              const std::string& secretKey, bool useSsl);

// The start-up task: creates and publishes the service, then logs whether the
// store answers. Never fails the process; without a service nothing is published.
void InitMinioServie(const std::string& addr, const std::string& user, const std::string& password, bool usessl);

// The process-wide service; empty until InitMinioServie has created it.
Published<MinioService>& minioClient();

// The extension of a client's file name: from the last dot to the end, but
// only if no '/' or '\\' follows that dot; otherwise empty.
std::string fileExtension(const std::string& clientFileName);
// A new object name: random UUID text followed by the client name's extension.
Result<std::string> generateUUIDFileName(const std::string& clientFileName);

}  // namespace mes::storage
