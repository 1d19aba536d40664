#pragma once
// A small S3 client: path-style requests (scheme://endpoint/bucket/key),
// region us-east-1, Signature V4 with static credentials, over libcurl.
//
// Thread safety: an S3Client is immutable after create(); any number of
// threads may call it at once. Each thread reuses one curl handle of its own
// (and with it the open connection), so no call waits for another.
//
// Errors: the text of an S3 error reply is "<Code>: <Message>" (for example
// "NoSuchBucket: The specified bucket does not exist"); a reply without a body
// gives "<status> <reason>"; a transport failure gives "<METHOD> <url>: <curl
// error>". Nothing is retried.
#include <cstddef>
#include <memory>
#include <string>

#include "storage/byte_source.h"
#include "storage/sigv4.h"
#include "util/result.h"

namespace mes::storage {

struct S3Settings {
    std::string endpoint;  // "host" or "host:port", no scheme, no path
    std::string accessKey;
    std::string secretKey;
    bool useSsl = false;
    bool verifyTls = true;
};

class S3Client {
public:
    // Checks the endpoint's form; makes no network call.
    static Result<std::unique_ptr<S3Client>> create(S3Settings settings);

    // HEAD bucket: 200 → true, 404 → false, anything else → error.
    Result<bool> bucketExists(const std::string& bucket) const;
    // PUT bucket in the default region, no object locking. A refusal because
    // the bucket is already there carries its S3 code; see isBucketTakenError.
    Status createBucket(const std::string& bucket) const;
    // Stores everything the source yields under key. A source that ends within
    // the first partSize bytes goes up in one PUT; a longer one as a multipart
    // upload of partSize parts (the last may be shorter), holding one part in
    // memory. If the source breaks or any request fails, the multipart upload
    // is aborted and the error returned: no object is created. Returns the key.
    Result<std::string> putObjectStream(const std::string& bucket, const std::string& key, ByteSource& source,
                                        const std::string& contentType, size_t partSize) const;
    // The whole object in memory: for tests and debugging, not for serving files.
    Result<std::string> getObject(const std::string& bucket, const std::string& key) const;

    struct Reply;
    struct Request;

private:
    explicit S3Client(S3Settings settings) : settings_(std::move(settings)) {}
    Result<Reply> send(const Request& request) const;
    // Like send, but any status outside 2xx (or a 200 carrying an S3 error
    // document, as CompleteMultipartUpload may send) becomes an error.
    Result<Reply> sendExpectingSuccess(const Request& request) const;
    Result<std::string> uploadMultipart(const std::string& bucket, const std::string& key, ByteSource& source,
                                        const std::string& contentType, char* part, size_t partSize) const;
    void abortMultipart(const std::string& path, const std::string& uploadId) const;

    S3Settings settings_;
};

// True when a createBucket error says the bucket already exists (whoever owns it).
bool isBucketTakenError(const Error& error);

}  // namespace mes::storage
